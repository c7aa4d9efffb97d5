/*
 * Writes an AVI file in one pass. Chunk data goes out in sequence into "movi", while every header
 * is tracked as an SAviChunk whose offset and size PlaceChunk keeps current; each header is
 * written in place once its contents are final. The calls must come in this order: Reset or the
 * constructor, AddStream for each stream with its header and format filled, Open, WriteChunk as
 * often as needed, and finally Close, which also resets for the next file. In OpenDML mode each
 * stream gets a super index of standard-index chunks reserved inside "movi", and the file
 * continues in "AVIX" RIFFs once one grows past the size limit; when Idx1() holds, an idx1 table
 * is placed after "movi" at Close. Refusals leave the writer usable, while the first I/O failure
 * blocks further chunk writes.
 */
#include "avi_writer.h"

#include "file_stream.h"
#include "le_bytes.h"

#include <algorithm>
#include <new>

using avi_le::FourCC;
using avi_le::GetU32;
using avi_le::PutU16;
using avi_le::PutU32;
using avi_le::PutU64;

namespace {

constexpr std::uint32_t kIndexChunkBytes = 32248;          // "indx" and "ix##" data
constexpr std::uint32_t kSuperIndexEntries = 2014;         // (32248 - 24) / 16
constexpr std::uint32_t kStandardIndexEntries = 4028;      // (32248 - 24) / 8
// Capacity of the idx1 table at 16 bytes per entry. The chunk that finds the table full is written
// but not indexed, and later chunks are refused.
constexpr std::uint32_t kIdx1Entries = 20000;
constexpr std::uint32_t kNotKeyFrame = 0x80000000;         // bit 31 of a standard-index size
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;      // that bit must stay free
constexpr std::uint64_t kMaxRelativeOffset = 0xFFFFFFFF;   // dwOffset is 32-bit
constexpr std::uint32_t kMainHeaderBytes = 56;
constexpr std::uint32_t kStreamHeaderBytes = 56;
constexpr std::uint32_t kExtendedHeaderBytes = 248;

// Clears the low nine bits: 1300 becomes 1024, and 1024 stays 1024.
std::uint64_t RoundDown512(std::uint64_t v) { return v & ~std::uint64_t{511}; }

// Fourteen little-endian 32-bit words in declaration order fill the 56 bytes exactly.
std::array<std::uint8_t, kMainHeaderBytes> Serialize(const SAviMainHeader& h) {
  std::array<std::uint8_t, kMainHeaderBytes> b{};
  const std::uint32_t words[] = {h.dwMicroSecPerFrame, h.dwMaxBytesPerSec, h.dwPaddingGranularity,
                                 h.dwFlags,           h.dwTotalFrames,    h.dwInitialFrames,
                                 h.dwStreams,         h.dwSuggestedBufferSize,
                                 h.dwWidth,           h.dwHeight,
                                 h.dwReserved[0],     h.dwReserved[1],
                                 h.dwReserved[2],     h.dwReserved[3]};
  for (std::size_t i = 0; i < std::size(words); ++i) PutU32(&b[4 * i], words[i]);
  return b;
}

std::array<std::uint8_t, kStreamHeaderBytes> Serialize(const SAviStreamHeader& h) {
  std::array<std::uint8_t, kStreamHeaderBytes> b{};
  PutU32(&b[0], h.fccType);
  PutU32(&b[4], h.fccHandler);
  PutU32(&b[8], h.dwFlags);
  PutU16(&b[12], h.wPriority);
  PutU16(&b[14], h.wLanguage);
  PutU32(&b[16], h.dwInitialFrames);
  PutU32(&b[20], h.dwScale);
  PutU32(&b[24], h.dwRate);
  PutU32(&b[28], h.dwStart);
  PutU32(&b[32], h.dwLength);
  PutU32(&b[36], h.dwSuggestedBufferSize);
  PutU32(&b[40], h.dwQuality);
  PutU32(&b[44], h.dwSampleSize);
  // The signed rectangle members are stored as their 16-bit two's-complement bit patterns.
  PutU16(&b[48], static_cast<std::uint16_t>(h.rcFrame.left));
  PutU16(&b[50], static_cast<std::uint16_t>(h.rcFrame.top));
  PutU16(&b[52], static_cast<std::uint16_t>(h.rcFrame.right));
  PutU16(&b[54], static_cast<std::uint16_t>(h.rcFrame.bottom));
  return b;
}

// Data-chunk suffix by stream type; 0 for a type an AVI stream cannot have.
std::uint32_t ChunkSuffix(std::uint32_t fccType) {
  // Two ASCII letters packed low byte first; Open shifts them into bytes 2 and 3 of the data-chunk
  // id.
  if (fccType == FourCC("vids")) return 'd' | 'c' << 8;
  if (fccType == FourCC("auds")) return 'w' | 'b' << 8;
  if (fccType == FourCC("mids")) return 'm' | 'd' << 8;
  if (fccType == FourCC("txts")) return 't' | 't' << 8;
  return 0;
}

std::uint32_t StreamDigits(int number) {
  return static_cast<std::uint32_t>('0' + number / 10) |
         static_cast<std::uint32_t>('0' + number % 10) << 8;
}

}  // namespace

SAviWriter::SAviWriter(std::size_t bufferCapacity, std::uint32_t riffSizeLimit)
    : SAviWriter(std::make_unique<KTX::SFileStream>(bufferCapacity), riffSizeLimit) {}

SAviWriter::SAviWriter(std::unique_ptr<KTX::SStream> stream, std::uint32_t riffSizeLimit)
    : m_pFile(std::move(stream)), m_riffSizeLimit(std::min(riffSizeLimit, kRiffSizeLimit)) {
  // A limit above kRiffSizeLimit was lowered to it above. The writer starts in OpenDML mode until
  // a Reset picks another mode.
  Reset(kModeOpenDml);
}

// This only closes the stream. A file still open here never gets its headers or indexes written,
// so Close must run first to finish it.
SAviWriter::~SAviWriter() { m_pFile->Close(); }

SAviMainHeader* SAviWriter::Reset(int mode) {
  if (m_pFile->IsOpen()) m_pFile->Close();
  // m_chunks holds pointers into members and into the streams, so it is cleared before the streams
  // it points into are freed.
  m_chunks.clear();
  m_root = m_riff = m_hdrl = m_avih = SAviChunk{};
  m_header = SAviMainHeader{};
  // Freeing the streams invalidates every SAviStream pointer that AddStream returned.
  for (auto& s : m_streams) s.reset();
  m_odml = m_dmlh = m_junk = m_movi = m_idx1 = SAviChunk{};
  m_extended.fill(0);
  m_idx1Table.clear();
  m_idx1Table.shrink_to_fit();
  m_idx1Count = 0;
  m_nMode = mode;
  m_nStreams = 0;
  m_bAccepting = true;
  m_bFirstRiff = true;
  m_videoStream = -1;
  m_bIoFailed = false;
  m_path.clear();
  m_error.clear();
  // The root chunk sits at offset 0 with size 0 and is never written. It places the first RIFF at
  // data offset 8 and counts the whole file across every RIFF.
  AddChunk(m_root, FourCC("FILE"), FourCC("FILE"), 0, nullptr);
  return &m_header;
}

void SAviWriter::PlaceChunk(SAviChunk& chunk, const SAviChunk* parent) {
  chunk.parent = parent ? parent->index : -1;
  chunk.dataOffset = 0;
  if (!parent) return;
  // Appends the chunk after the parent's current contents, then grows every ancestor by the
  // chunk's 8-byte header plus its size. The first RIFF gets 0 + 0 + 8 = 8, then hdrl gets 8 + 4 +
  // 8 = 20, right after the 12-byte RIFF header.
  chunk.dataOffset = parent->dataOffset + parent->size + 8;
  for (int i = chunk.parent; i >= 0; i = m_chunks[i]->parent) m_chunks[i]->size += chunk.size + 8;
}

void SAviWriter::AddChunk(SAviChunk& chunk, std::uint32_t fourcc, std::uint32_t listType,
                          std::uint64_t size, const SAviChunk* parent) {
  chunk.fourcc = fourcc;
  chunk.listType = listType;
  chunk.size = size;
  PlaceChunk(chunk, parent);
  // index records where the pointer sits in m_chunks, so children can walk up through parent
  // indices. Adding the same member again gives it a new index.
  chunk.index = static_cast<std::int32_t>(m_chunks.size());
  m_chunks.push_back(&chunk);
}

// Records the reason without marking I/O as failed, so the writer stays usable.
bool SAviWriter::Refuse(std::string why) {
  m_error = std::move(why);
  return false;
}

bool SAviWriter::FailIo(const char* what) {
  // Only the first failure's message is kept. Every failure sets m_bIoFailed, which makes
  // WriteChunk return false from then on.
  if (!m_bIoFailed) {
    const std::error_code code = m_pFile->GetError();
    m_error = std::string("Cannot ") + what + " \"" + m_path.string() + "\": " +
              (code ? code.message() : std::string("write failed"));
  }
  m_bIoFailed = true;
  return false;
}

bool SAviWriter::Put(const void* data, std::size_t n) {
  // A zero-length write succeeds without touching the stream, so an empty chunk with null data
  // gets through.
  if (n == 0) return true;
  return m_pFile->Write(data, n) == n || FailIo("write");
}

bool SAviWriter::SeekTo(std::uint64_t position) {
  return m_pFile->Seek(static_cast<std::int64_t>(position), KTX::SeekOrigin::Begin) == 0 ||
         FailIo("write");
}

bool SAviWriter::WriteHeader(const SAviChunk& chunk, const void* data) {
  std::uint8_t head[12];
  PutU32(head, chunk.fourcc);
  PutU32(head + 4, static_cast<std::uint32_t>(chunk.size));  // kept below 4 GiB by the limits
  PutU32(head + 8, chunk.listType);
  // Either kind's header starts at dataOffset - 8; a list's header is 12 bytes because its type
  // follows the size.
  const std::size_t headBytes = chunk.listType != 0 ? 12 : 8;
  if (!SeekTo(chunk.dataOffset - 8) || !Put(head, headBytes)) return false;
  // Callers pass data only for plain chunks; it is written as size bytes right after the header.
  return data == nullptr || Put(data, static_cast<std::size_t>(chunk.size));
}

bool SAviWriter::WriteZeros(const SAviChunk& chunk) {
  const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(chunk.size), 0);
  return WriteHeader(chunk, zeros.data());
}

SAviStream* SAviWriter::AddStream(std::uint32_t formatSize) {
  // Stream chunks go into hdrl before Open places odml, JUNK and movi after it, so a later stream
  // would overlap them.
  if (m_pFile->IsOpen()) {
    Refuse("Streams must be added before the AVI file is opened");
    return nullptr;
  }
  if (m_nStreams >= kMaxStreams) {
    Refuse("An AVI file holds at most 3 streams");
    return nullptr;
  }
  std::unique_ptr<SAviStream> stream;
  try {
    stream = std::make_unique<SAviStream>();
    stream->format.assign(formatSize, 0);
    // The two 32248-byte index buffers exist only in OpenDML mode, so the mode set by Reset must
    // already be in force when streams are added.
    if (OpenDml()) {
      stream->superIndex.assign(kIndexChunkBytes, 0);
      stream->standardIndex.assign(kIndexChunkBytes, 0);
    }
  } catch (const std::bad_alloc&) {
    Refuse("Out of memory for another AVI stream");
    return nullptr;
  }
  // The first stream also builds RIFF "AVI ", hdrl and avih, so every strl list follows avih.
  if (m_nStreams == 0) {
    AddChunk(m_riff, FourCC("RIFF"), FourCC("AVI "), 4, &m_root);
    AddChunk(m_hdrl, FourCC("LIST"), FourCC("hdrl"), 4, &m_riff);
    AddChunk(m_avih, FourCC("avih"), 0, kMainHeaderBytes, &m_hdrl);
  }
  SAviStream& s = *stream;
  AddChunk(s.strl, FourCC("LIST"), FourCC("strl"), 4, &m_hdrl);
  AddChunk(s.strh, FourCC("strh"), 0, kStreamHeaderBytes, &s.strl);
  AddChunk(s.strf, FourCC("strf"), 0, formatSize, &s.strl);
  if (OpenDml()) {
    AddChunk(s.indx, FourCC("indx"), 0, kIndexChunkBytes, &s.strl);
    PutU16(&s.superIndex[0], 4);  // wLongsPerEntry; sub-type 0, type 0 = index of indexes
  }
  s.number = m_nStreams;
  s.ix = SAviChunk{};
  s.data = SAviChunk{};
  // The writer keeps ownership; the returned pointer stays valid until Reset or Close.
  m_streams[m_nStreams++] = std::move(stream);
  return &s;
}

bool SAviWriter::Open(const std::filesystem::path& path) {
  m_error.clear();
  m_bCreatedFile = false;
  // m_odml is placed only after the file is created. After an Open that failed on its first seek,
  // a new Open is refused until Reset.
  if (m_pFile->IsOpen() || m_odml.index >= 0)
    return Refuse("Reset the AVI writer before opening another file");
  if (m_nStreams == 0) return Refuse("An AVI file needs at least one stream");
  for (int n = 0; n < m_nStreams; ++n) {
    if (ChunkSuffix(m_streams[n]->header.fccType) == 0)
      return Refuse("AVI stream " + std::to_string(n) + " has no known type");
  }
  m_path = path;
  if (!m_pFile->Open(path, KTX::SStream::kModeWrite)) {
    const std::error_code code = m_pFile->GetError();
    return Refuse("Cannot create \"" + path.string() + "\": " +
                  (code ? code.message() : std::string("open failed")));
  }
  m_bCreatedFile = true;
  AddChunk(m_odml, FourCC("LIST"), FourCC("odml"), 4, &m_riff);
  AddChunk(m_dmlh, FourCC("dmlh"), 0, kExtendedHeaderBytes, &m_odml);
  // Pads the header so the first chunk in "movi" starts on a 512-byte boundary.
  const std::uint64_t headers = m_hdrl.size + m_odml.size;
  // The first movi chunk lands at RoundDown512(headers + 48) + 512, after hdrl and odml end at 28
  // + headers, then the 8-byte JUNK header, the pad and the 12-byte movi header. With headers
  // 32708 the pad is 12 and the chunk starts at 32768; the pad always stays within 1..512.
  AddChunk(m_junk, FourCC("JUNK"), 0, RoundDown512(headers + 48) - headers + 464, &m_riff);
  AddChunk(m_movi, FourCC("LIST"), FourCC("movi"), 4, &m_riff);
  if (Idx1()) {
    // 320000 bytes are allocated at once; AddIndexEntries fills the entries in place.
    m_idx1Table.assign(std::size_t{kIdx1Entries} * 16, 0);
    m_idx1Count = 0;
  }
  for (int n = 0; n < m_nStreams; ++n) {
    SAviStream& s = *m_streams[n];
    // Stream number first, then the type letters: stream 0 of type vids gets "00dc", and stream 1
    // of type auds gets "01wb".
    s.data.fourcc = StreamDigits(n) | ChunkSuffix(s.header.fccType) << 16;
    if (OpenDml()) PutU32(&s.superIndex[8], s.data.fourcc);
    // Only the first video stream's chunks are counted in dwTotalFrames.
    if (m_videoStream < 0 && s.header.fccType == FourCC("vids")) m_videoStream = n;
  }
  // Leaves the position just past the 'movi' type. WriteChunk relies on the position staying at
  // m_movi.dataOffset + m_movi.size between calls.
  if (!SeekTo(m_movi.dataOffset + 4)) {
    m_pFile->Close();
    return false;
  }
  return true;
}

bool SAviWriter::NeedsStandardIndex(const SAviStream& stream, std::uint64_t dataPosition) const {
  if (stream.ix.index < 0) return true;
  const std::uint8_t* ix = stream.standardIndex.data();
  // A new standard index is needed when none exists yet, when the current one holds 4028 entries,
  // or when the next chunk's data lies more than 0xFFFFFFFF bytes past its base, which a 32-bit
  // dwOffset cannot reach.
  return GetU32(ix + 4) >= kStandardIndexEntries ||
         dataPosition - avi_le::GetU64(ix + 12) > kMaxRelativeOffset;
}

bool SAviWriter::StartStandardIndex(SAviStream& s) {
  // The previous standard index is written to its reserved place first. That seeks away, so the
  // final SeekTo returns to the end of movi.
  if (s.ix.index >= 0 && !WriteHeader(s.ix, s.standardIndex.data())) return false;
  const std::uint32_t indexId = ('i' | 'x' << 8) | StreamDigits(s.number) << 16;
  // The new ix chunk is only reserved inside movi here. Its contents are written when it is
  // replaced or at Close.
  AddChunk(s.ix, indexId, 0, kIndexChunkBytes, &m_movi);
  std::uint8_t* super = s.superIndex.data();
  const std::uint32_t k = GetU32(super + 4);
  // Super-index entry k at 24 + 16k holds three values: the ix header position, the ix size
  // including its header, and a duration that AddIndexEntries raises by one per chunk.
  PutU64(super + 24 + 16 * k, s.ix.dataOffset - 8);
  PutU32(super + 32 + 16 * k, kIndexChunkBytes + 8);
  PutU32(super + 36 + 16 * k, 0);
  PutU32(super + 4, k + 1);
  std::fill(s.standardIndex.begin(), s.standardIndex.end(), 0);
  std::uint8_t* ix = s.standardIndex.data();
  PutU16(ix, 2);
  ix[3] = 1;  // index of chunks
  PutU32(ix + 8, s.data.fourcc);
  PutU64(ix + 12, m_movi.dataOffset + m_movi.size);  // where the next chunk header goes
  return SeekTo(s.ix.dataOffset + kIndexChunkBytes);
}

void SAviWriter::AddIndexEntries(SAviStream& s, std::uint64_t headerPosition,
                                 std::uint32_t length, std::uint32_t flags) {
  if (OpenDml()) {
    std::uint8_t* ix = s.standardIndex.data();
    const std::uint32_t k = GetU32(ix + 4);
    const std::uint64_t base = avi_le::GetU64(ix + 12);
    // Offsets count from the base to the chunk's data, 8 bytes past its header, so the first chunk
    // after a new index gets offset 8.
    PutU32(ix + 24 + 8 * k, static_cast<std::uint32_t>(headerPosition + 8 - base));
    // A non-key frame sets bit 31 of the size; kMaxChunkLength keeps that bit free for this.
    PutU32(ix + 28 + 8 * k, (flags & kFlagKeyFrame) ? length : (length | kNotKeyFrame));
    PutU32(ix + 4, k + 1);
    std::uint8_t* super = s.superIndex.data();
    // The last super-index entry is the current standard index, so its duration counts the chunks
    // indexed there.
    std::uint8_t* duration = super + 36 + 16 * (GetU32(super + 4) - 1);
    PutU32(duration, GetU32(duration) + 1);
  } else if (Idx1()) {
    // A full table stops acceptance: the chunk already written stays without an entry, and
    // WriteChunk refuses the next one.
    if (m_idx1Count >= kIdx1Entries) {
      m_bAccepting = false;
      return;
    }
    std::uint8_t* entry = &m_idx1Table[std::size_t{m_idx1Count} * 16];
    PutU32(entry, s.data.fourcc);
    PutU32(entry + 4, flags);
    // idx1 offsets point at the chunk header and count from the 'movi' type at m_movi.dataOffset.
    PutU32(entry + 8, static_cast<std::uint32_t>(headerPosition - m_movi.dataOffset));
    PutU32(entry + 12, length);
    ++m_idx1Count;
  }
}

bool SAviWriter::WriteChunk(SAviStream* stream, const void* data, std::uint32_t length,
                            std::uint32_t flags) {
  if (!m_pFile->IsOpen()) return Refuse("No AVI file is open");
  // After an I/O failure, chunks are rejected without replacing the first error message.
  if (m_bIoFailed) return false;
  const auto slot = std::find_if(m_streams.begin(), m_streams.end(),
                                 [stream](const auto& s) { return s && s.get() == stream; });
  if (stream == nullptr || slot == m_streams.end()) return Refuse("Unknown AVI stream");
  // In OpenDML mode acceptance never blocks writes, because crossing the limit starts another RIFF
  // instead.
  if (!m_bAccepting && !OpenDml()) return Refuse("The AVI file is full");
  if (length > kMaxChunkLength) return Refuse("An AVI chunk cannot hold 2 GiB or more");
  if (data == nullptr && length > 0) return Refuse("AVI chunk without data");
  SAviStream& s = *stream;

  // The next chunk's data position, 8 bytes past the current movi end, decides whether an index
  // chunk must be reserved before the chunk.
  if (OpenDml() && NeedsStandardIndex(s, m_movi.dataOffset + m_movi.size + 8)) {
    if (GetU32(s.superIndex.data() + 4) >= kSuperIndexEntries)
      return Refuse("AVI stream " + std::to_string(s.number) + " has no room for more index chunks");
    if (!StartStandardIndex(s)) return false;
  }
  SAviChunk chunk;
  chunk.fourcc = s.data.fourcc;
  chunk.size = length;
  std::uint8_t head[8];
  PutU32(head, chunk.fourcc);
  PutU32(head + 4, length);
  // The chunk is written at the end of movi and placed only afterwards, so its computed offset
  // matches where it landed.
  if (!Put(head, sizeof head) || !Put(data, length)) return false;
  PlaceChunk(chunk, &m_movi);
  const std::uint64_t headerPosition = chunk.dataOffset - 8;

  s.header.dwSuggestedBufferSize = std::max(s.header.dwSuggestedBufferSize, length);
  AddIndexEntries(s, headerPosition, length, flags);
  // avih counts only frames in the first RIFF; m_extended keeps per-stream totals across every
  // RIFF for the dmlh chunk.
  if (s.number == m_videoStream && m_bFirstRiff) ++m_header.dwTotalFrames;
  ++s.header.dwLength;
  ++m_extended[s.number];

  // The limit is checked after writing, so the chunk that crosses it stays in this RIFF. Without
  // OpenDML, the file then stops accepting chunks.
  if (m_riff.size <= m_riffSizeLimit) return true;
  m_bAccepting = false;
  if (!OpenDml()) return true;
  return StartNextRiff();
}

bool SAviWriter::StartNextRiff() {
  // m_junk still describes the previous pad (the header JUNK on the first call), whose zeros must
  // reach the file before the member is reused below.
  if (m_junk.size != 0 && !WriteZeros(m_junk)) return false;
  // The next movi's first chunk follows this JUNK's 8-byte header and data
  // and the 24 bytes of the "RIFF" "AVIX" and "LIST" "movi" headers, so it
  // lands on the 512 boundary after end. Measured from the file position:
  // a RIFF's size alone says nothing about where it starts.
  const std::uint64_t end = m_riff.dataOffset + m_riff.size;
  const std::int64_t pad =
      static_cast<std::int64_t>(RoundDown512(end)) - static_cast<std::int64_t>(end) + 480;
  // With end 5000, RoundDown512 gives 4608 and the pad is 88, so the next chunk starts at 5000 + 8
  // + 88 + 24 = 5120. When end falls in the last 32 bytes of a 512-byte block, the pad is not
  // positive, no JUNK is added and the next chunk is not on a 512 boundary.
  if (pad > 0) AddChunk(m_junk, FourCC("JUNK"), 0, static_cast<std::uint64_t>(pad), &m_riff);
  // Now that the JUNK is counted, the ending RIFF's and its movi's sizes are final. They are
  // written before the members move on to the AVIX RIFF.
  if (!WriteHeader(m_riff) || !WriteHeader(m_movi)) return false;
  AddChunk(m_riff, FourCC("RIFF"), FourCC("AVIX"), 4, &m_root);
  AddChunk(m_movi, FourCC("LIST"), FourCC("movi"), 4, &m_riff);
  // From here on, dwTotalFrames stops counting.
  m_bFirstRiff = false;
  return SeekTo(m_movi.dataOffset + 4);
}

void SAviWriter::FillMainHeader() {
  m_header.dwStreams = static_cast<std::uint32_t>(m_nStreams);
  m_header.dwSuggestedBufferSize = 0;
  for (int n = 0; n < m_nStreams; ++n) {
    const std::uint32_t wanted = m_streams[n]->header.dwSuggestedBufferSize;
    if (m_header.dwSuggestedBufferSize < wanted)
      m_header.dwSuggestedBufferSize = wanted > 0xFFFFFFFF - 512 ? 0xFFFFFFFF : wanted + 512;
  }
  double perSecond = 0;
  if (m_header.dwMicroSecPerFrame != 0)
    perSecond = 1000000.0 / m_header.dwMicroSecPerFrame * m_header.dwSuggestedBufferSize;
  m_header.dwMaxBytesPerSec =
      perSecond >= 4294967295.0 ? 0xFFFFFFFF : static_cast<std::uint32_t>(perSecond);
}

bool SAviWriter::Close() {
  if (!m_pFile->IsOpen()) return Refuse("No AVI file is open");
  // The file is completed even after a failed write, so whatever reached the
  // disk stays readable; the failure is still reported.
  if (!m_pFile->Flush()) FailIo("write");
  FillMainHeader();
  // idx1 is placed before the RIFF header is written so the RIFF size counts it.
  if (Idx1()) AddChunk(m_idx1, FourCC("idx1"), 0, std::uint64_t{m_idx1Count} * 16, &m_riff);
  // The results are not checked call by call: any failure goes through FailIo, and its first
  // message is what Close reports.
  WriteHeader(m_riff);
  WriteHeader(m_hdrl);
  WriteHeader(m_avih, Serialize(m_header).data());
  for (int n = 0; n < m_nStreams; ++n) {
    SAviStream& s = *m_streams[n];
    WriteHeader(s.strl);
    WriteHeader(s.strh, Serialize(s.header).data());
    WriteHeader(s.strf, s.format.data());
  }
  WriteHeader(m_odml);
  std::array<std::uint8_t, kExtendedHeaderBytes> extended{};
  for (std::size_t i = 0; i < m_extended.size(); ++i) PutU32(&extended[4 * i], m_extended[i]);
  WriteHeader(m_dmlh, extended.data());
  // Writes the JUNK that m_junk last described; StartNextRiff already wrote the earlier ones.
  WriteZeros(m_junk);
  WriteHeader(m_movi);
  if (OpenDml()) {
    for (int n = 0; n < m_nStreams; ++n) {
      SAviStream& s = *m_streams[n];
      WriteHeader(s.indx, s.superIndex.data());
      // Earlier standard indexes were written when they were replaced; only the current one is
      // still pending.
      if (s.ix.index >= 0) WriteHeader(s.ix, s.standardIndex.data());
    }
  } else if (Idx1()) {
    WriteHeader(m_idx1, m_idx1Table.data());
  }
  if (m_pFile->Seek(0, KTX::SeekOrigin::End) != 0) FailIo("write");
  if (!m_pFile->Close()) FailIo("write");
  const bool ok = !m_bIoFailed;
  // Reset clears m_error, so the message is carried across it. The writer keeps its mode and is
  // ready for new streams.
  std::string error = std::move(m_error);
  Reset(m_nMode);
  m_error = std::move(error);
  return ok;
}
