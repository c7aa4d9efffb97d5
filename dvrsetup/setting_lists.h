#pragma once
// The drop-down lists of the setting pages and how a stored value selects
// an entry. The entry index is the stored value (dwell times through their
// code), and a stored value that names no entry selects none: the list shows
// blank, and the value goes back unchanged unless the operator picks an entry.
#include <QStringList>

namespace setting_lists {

constexpr int kNone = -1;  // no entry selected: keep the stored value

QStringList ResolutionTexts();  // "FULL D1", "HALF D1", "CIF"
// Frame rates for the VOP mode (0: 30-based, otherwise 25-based); unit
// "IPS" (Record page) or "FPS" (Network page).
QStringList RateTexts(int vopMode, const char* unit);
QStringList QualityTexts();  // "Max" ... "Min"
QStringList DwellTexts();    // " 1 sec" ... "30 min", by dwell code
QStringList ContactTexts();  // "NO", "NC"

// The entry of a stored value in a list of count entries, or kNone.
inline int StoredChoice(long long value, int count) { return value >= 0 && value < count ? int(value) : kNone; }

// Takes the operator's choice into a stored field; kNone keeps the field.
template <typename Field>
void Pick(Field& field, int choice) {
  if (choice != kNone) field = Field(choice);
}

}  // namespace setting_lists
