#pragma once
// The operator's language for the panels' own English texts.
#include <QString>

#include "QV_cMultiLanguage.h"

inline QString PanelText(const char* english) { return QV_cMultiLanguage::GetTrans(QString::fromLatin1(english)); }
