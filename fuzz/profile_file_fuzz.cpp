// Profile files: a section, a key and a value from the input are written
// into a file holding the rest of it. A refused write leaves the file as it
// was; an accepted one reads back, and every line it did not write keeps its
// bytes (the last line may gain the line break that lines after it need).
#include <algorithm>

#include "fuzz_support.h"
#include "profile_file.h"

namespace {

// Lines with their line breaks.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

bool HasBreak(std::string_view line) { return !line.empty() && line.back() == '\n'; }

// `after` is `before` with one line replaced by, or one or two lines put in
// at, one place.
void CheckOnlyOnePlaceChanged(std::string_view before, std::string_view after) {
  const auto old = Lines(before);
  const auto now = Lines(after);
  std::size_t head = 0;
  while (head < old.size() && head < now.size() && old[head] == now[head]) ++head;
  // The old last line without a break may have been given one.
  if (head + 1 == old.size() && head < now.size() && !HasBreak(old[head]) &&
      now[head].substr(0, old[head].size()) == old[head] && HasBreak(now[head]))
    ++head;
  std::size_t tail = 0;
  while (tail < old.size() - std::min(old.size(), head) && tail < now.size() - head &&
         old[old.size() - 1 - tail] == now[now.size() - 1 - tail])
    ++tail;
  const std::size_t removed = old.size() - head - tail;
  const std::size_t added = now.size() - head - tail;
  FUZZ_CHECK(removed <= 1 && added >= removed && added <= removed + 2);
}

QString Text(std::string_view bytes) { return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input({data, size});
  const QString section = Text(input.Field());
  const QString key = Text(input.Field());
  const QString value = Text(input.Field());
  const auto rest = input.Rest();
  const std::string before(rest.begin(), rest.end());
  const auto file = fuzz::ScratchFolder() / "settings.ini";
  fuzz::WriteFile(file, rest);

  const bool written = profile::Write(file, section, key, value);
  const fuzz::Bytes bytes = fuzz::ReadFile(file);
  const std::string after(bytes.begin(), bytes.end());
  if (!written) {
    FUZZ_CHECK(after == before);
    return 0;
  }
  // Values read back trimmed of ASCII blanks.
  const QString stored = QString::fromUtf8(value.toUtf8().trimmed());
  FUZZ_CHECK(profile::Read(file, section, key, "\x01") == stored);
  FUZZ_CHECK(profile::Snapshot(file).Read(section, key, "\x01") == stored);
  CheckOnlyOnePlaceChanged(before, after);
  return 0;
}
