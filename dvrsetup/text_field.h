#pragma once
// Text fields of the configuration block as the pages edit them. A text has
// a fixed room: UTF-8 bytes plus the terminating zero.
#include <QString>
#include <QValidator>
#include <string>

#include "config_fields.h"

// The bytes to store for the text the page shows: the stored bytes when the
// operator left the text as it was shown (so bytes that are not valid UTF-8
// go back unchanged), otherwise the shown text.
inline std::string EditedText(const QString& shown, const std::string& stored) {
  return shown == QString::fromStdString(stored) ? stored : shown.toStdString();
}

// Lets the operator type only as much as the room holds. Text the page sets
// itself (a stored text shown as it came) is not validated.
class RoomValidator : public QValidator {
 public:
  RoomValidator(std::size_t room, QObject* parent) : QValidator(parent), m_nRoom(room) {}
  State validate(QString& input, int&) const override {
    return dvrsetting::TextFits(input.toStdString(), m_nRoom) ? Acceptable : Invalid;
  }

 private:
  std::size_t m_nRoom;
};
