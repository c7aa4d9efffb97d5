#pragma once
// RIFF/AVI writer. It lays the chunk tree out in memory, writes chunk data in
// one forward pass and fills headers and indexes in at the end by seeking
// back, so no data ever moves. Indexes: AVI 1.0 "idx1" (kModeIdx1) or
// OpenDML super and standard indexes with "AVIX" continuation RIFFs
// (kModeOpenDml). Single-threaded; one file at a time.
#include "avi_records.h"
#include "byte_stream.h"

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class SAviWriter {
 public:
  static constexpr int kModeIdx1 = 1;
  static constexpr int kModeOpenDml = 2;  // wins over kModeIdx1 when both are set
  static constexpr std::uint32_t kFlagKeyFrame = 0x10;  // AVIIF_KEYFRAME
  static constexpr int kMaxStreams = 3;
  // A RIFF that grows past this continues in the next "AVIX" (OpenDML) or
  // stops taking chunks (AVI 1.0).
  static constexpr std::uint32_t kRiffSizeLimit = 0x3F000000;

  // Writes to a file through a write buffer of bufferCapacity bytes.
  // riffSizeLimit may only lower the limit (tests use a small one).
  explicit SAviWriter(std::size_t bufferCapacity, std::uint32_t riffSizeLimit = kRiffSizeLimit);
  // Writes through the given stream instead of a file of its own.
  explicit SAviWriter(std::unique_ptr<KTX::SStream> stream,
                      std::uint32_t riffSizeLimit = kRiffSizeLimit);
  SAviWriter(const SAviWriter&) = delete;
  SAviWriter& operator=(const SAviWriter&) = delete;
  // Closes the stream without completing the file.
  ~SAviWriter();

  // Forgets everything (an open file is abandoned) and starts over in mode.
  // Returns the main header for the caller to fill.
  SAviMainHeader* Reset(int mode);
  // A new stream with a zeroed format of formatSize bytes, or null (see
  // GetError) when the file is open, holds kMaxStreams already, or memory ran out.
  SAviStream* AddStream(std::uint32_t formatSize);
  // Creates the file and lays out the tree up to "movi". False when there is
  // no stream, a stream has no known type, or the file cannot be created.
  bool Open(const std::filesystem::path& path);
  // Appends one data chunk of stream; flags kFlagKeyFrame marks a key frame.
  // False when refused or when writing failed (see GetError).
  bool WriteChunk(SAviStream* stream, const void* data, std::uint32_t length,
                  std::uint32_t flags);
  // Completes and closes the file, then resets in the same mode. False when no
  // file is open or any write of this file failed.
  bool Close();

  // Why the last call failed ("" when nothing failed since Open).
  const std::string& GetError() const { return m_error; }
  // True once the last Open created (or emptied) its file, even if Open then
  // failed: the caller then owns a file that is not a finished AVI.
  bool CreatedFile() const { return m_bCreatedFile; }

 private:
  bool OpenDml() const { return (m_nMode & kModeOpenDml) != 0; }
  bool Idx1() const { return (m_nMode & kModeIdx1) != 0 && !OpenDml(); }

  void AddChunk(SAviChunk& chunk, std::uint32_t fourcc, std::uint32_t listType,
                std::uint64_t size, const SAviChunk* parent);
  void PlaceChunk(SAviChunk& chunk, const SAviChunk* parent);
  bool WriteHeader(const SAviChunk& chunk, const void* data = nullptr);
  bool WriteZeros(const SAviChunk& chunk);
  bool Put(const void* data, std::size_t n);
  bool SeekTo(std::uint64_t position);
  bool StartStandardIndex(SAviStream& stream);
  bool NeedsStandardIndex(const SAviStream& stream, std::uint64_t dataPosition) const;
  bool StartNextRiff();
  void AddIndexEntries(SAviStream& stream, std::uint64_t headerPosition, std::uint32_t length,
                       std::uint32_t flags);
  void FillMainHeader();
  bool Refuse(std::string why);
  bool FailIo(const char* what);

  std::unique_ptr<KTX::SStream> m_pFile;
  std::uint32_t m_riffSizeLimit;
  std::vector<SAviChunk*> m_chunks;  // every placed record, in creation order
  SAviChunk m_root;
  SAviChunk m_riff;  // the current RIFF
  SAviChunk m_hdrl;
  SAviChunk m_avih;
  SAviMainHeader m_header;
  std::array<std::unique_ptr<SAviStream>, kMaxStreams> m_streams;
  SAviChunk m_odml;
  SAviChunk m_dmlh;
  std::array<std::uint32_t, 62> m_extended{};  // "dmlh" words
  SAviChunk m_junk;  // the current JUNK
  SAviChunk m_movi;  // the current movi
  SAviChunk m_idx1;
  std::vector<std::uint8_t> m_idx1Table;  // 16 bytes per entry, AVI 1.0 only
  std::uint32_t m_idx1Count = 0;
  int m_nStreams = 0;
  int m_nMode = 0;
  bool m_bAccepting = true;
  bool m_bFirstRiff = true;
  int m_videoStream = -1;  // the stream avih's dwTotalFrames counts
  bool m_bIoFailed = false;
  bool m_bCreatedFile = false;
  std::filesystem::path m_path;
  std::string m_error;
};
