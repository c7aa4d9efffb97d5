#pragma once
// Text rules of the address book: numbers stored as text, group-name
// comparison, the shape of names, and what may go into a DVR command line.
#include <QString>

namespace sitetext {

// The leading decimal number of text, as C's atoi reads it ("12ab" gives 12,
// "" and "x" give 0); values beyond int are clamped.
int ToInt(const QString& text);

// Equal when they differ only in the letter case of A-Z, as the database's
// COLLATE NOCASE compares, so memory and the table agree on which clash.
bool SameNoCase(const QString& a, const QString& b);

// Group names compare that way.
inline bool SameGroupName(const QString& a, const QString& b) { return SameNoCase(a, b); }

// A group or DVR name: not empty and beginning with an ASCII letter.
bool PassesNameRule(const QString& name);

// A DVR user ID or password goes into one "login %s %s \n" line: it must be
// a command word of the wire protocol and, beyond that, hold no C1 control
// and no Unicode space.
bool IsCommandWord(const QString& text);

}  // namespace sitetext
