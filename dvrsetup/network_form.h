#pragma once
// The Network page's values and the network and e-mail section (114) they
// go into. The section's three streaming settings are shown in hidden lists
// only and always go back as they came.
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "section_copy.h"

struct NetworkForm {
  bool mail = false;    // e-mail notification on
  bool useDns = false;  // SMTP server given by name
  QString server;       // the name, or the dotted address when !useDns
  QString sender;
  QString receiver;
};

namespace network_form {

NetworkForm Read(const SectionCopy& section);
// The server as stored in the given form: the name, or the address as
// "%d.%d.%d.%d".
QString ServerText(const SectionCopy& section, bool useDns);

// A dotted IPv4 address: exactly four decimal numbers 0-255 (blanks around
// the text ignored); nothing for any other text.
std::optional<std::array<std::uint8_t, 4>> GetIP(const QString& text);

// The section with the form written in; nothing when the server is given by
// address and the text is not a valid address, or a text does not fit its room.
std::optional<SectionCopy> Build(const SectionCopy& stored, const NetworkForm& form);

}  // namespace network_form
