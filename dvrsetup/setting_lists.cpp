/*
 * Builds the texts of each drop-down list. An entry's index is the value stored for it, so each
 * list's order must match the stored codes.
 */
#include "setting_lists.h"

namespace setting_lists {

QStringList ResolutionTexts() { return {"FULL D1", "HALF D1", "CIF"}; }

QStringList RateTexts(int vopMode, const char* unit) {
  // vopMode 0 picks the 30-based rates and any other value the 25-based ones. With unit "IPS", "
  // 7" becomes " 7 IPS".
  const QStringList rates = vopMode == 0 ? QStringList{"30", "15", " 7", " 3", " 1"}
                                         : QStringList{"25", "12", " 6", " 3", " 1"};
  QStringList texts;
  for (const QString& rate : rates) texts << rate + ' ' + QString::fromLatin1(unit);
  return texts;
}

QStringList QualityTexts() { return {"Max", "High", "Good", "Mid", "Low", "Min"}; }

QStringList DwellTexts() { return {" 1 sec", " 3 sec", "10 sec", "30 sec", " 1 min", " 3 min", "10 min", "30 min"}; }

QStringList ContactTexts() { return {"NO", "NC"}; }

}  // namespace setting_lists
