/*
 * Maps the Network page's form to and from section 114. Read decodes the section with ReadNetwork
 * and shows the server as a name or a dotted address, following the stored flag. Build writes the
 * form into a copy of the stored section and parses an address with GetIP. The streaming fields go
 * back exactly as ReadNetwork returned them. Build gives nothing when the address or a text cannot
 * be stored.
 */
#include "network_form.h"

#include <QStringList>

#include "text_field.h"

using namespace dvrsetting;

namespace network_form {

namespace {

QString AddressText(const std::array<std::uint8_t, 4>& a) {
  return QStringLiteral("%1.%2.%3.%4").arg(a[0]).arg(a[1]).arg(a[2]).arg(a[3]);
}

}  // namespace

QString ServerText(const SectionCopy& section, bool useDns) {
  const auto n = ReadNetwork(section);
  // A section of the wrong size shows an empty server text.
  if (!n) return {};
  return useDns ? QString::fromStdString(n->serverName) : AddressText(n->serverAddress);
}

NetworkForm Read(const SectionCopy& section) {
  const auto n = ReadNetwork(section);
  // A section of the wrong size gives a default form: mail off, server by address, empty texts.
  if (!n) return {};
  NetworkForm form;
  form.mail = n->mailEnabled != 0;
  form.useDns = n->serverByName != 0;
  // Only the server form named by the flag is shown. Build writes only that same form, so the
  // other one stays in the section as stored.
  form.server = form.useDns ? QString::fromStdString(n->serverName) : AddressText(n->serverAddress);
  form.sender = QString::fromStdString(n->sender);
  form.receiver = QString::fromStdString(n->receiver);
  return form;
}

std::optional<std::array<std::uint8_t, 4>> GetIP(const QString& text) {
  const QStringList parts = text.trimmed().split(QLatin1Char('.'));
  if (parts.size() != 4) return std::nullopt;
  std::array<std::uint8_t, 4> address{};
  for (int i = 0; i < 4; ++i) {
    const QString& part = parts[i];
    // Each part must be one to three digits, so signs, inner blanks and empty parts such as in
    // "1..2.3" are rejected. "010" is accepted as 10.
    if (part.isEmpty() || part.size() > 3) return std::nullopt;
    for (QChar c : part) {
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    }
    const int value = part.toInt();
    // Three digits let "256" through to toInt, so the range is checked here.
    if (value > 255) return std::nullopt;
    address[std::size_t(i)] = std::uint8_t(value);
  }
  return address;
}

std::optional<SectionCopy> Build(const SectionCopy& stored, const NetworkForm& form) {
  SectionCopy s = stored;
  auto n = ReadNetwork(s);
  if (!n) return std::nullopt;
  n->mailEnabled = form.mail ? 1 : 0;
  n->serverByName = form.useDns ? 1 : 0;
  if (form.useDns) {
    n->serverName = EditedText(form.server, n->serverName);
  } else {
    const auto address = GetIP(form.server);
    if (!address) return std::nullopt;
    n->serverAddress = *address;
  }
  n->sender = EditedText(form.sender, n->sender);
  n->receiver = EditedText(form.receiver, n->receiver);
  // Fails when a text does not fit its room. In that case the caller gets nothing, and the stored
  // section is untouched because s is a copy.
  if (!WriteNetwork(s, *n)) return std::nullopt;
  return s;
}

}  // namespace network_form
