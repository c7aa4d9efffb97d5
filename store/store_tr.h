#pragma once
// The store's own texts are written in English in the code and shown
// translated.
#include "QV_cMultiLanguage.h"

inline QString Tr(const char* text) { return QV_cMultiLanguage::GetTrans(QString::fromUtf8(text)); }
