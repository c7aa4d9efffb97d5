/*
 * Implements the address book's text checks: atoi-style parsing with clamping, ASCII-only case
 * folding, a first-letter name test, and a login-word test layered on the wire protocol's byte
 * rule.
 */
#include "site_text.h"

#include <algorithm>
#include <climits>
#include <string_view>

#include "protocol/dvr_commands.h"

namespace sitetext {

int ToInt(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i].unicode() - '0');
    if (value > INT_MAX) {
      // Caps the magnitude so negation lands exactly on the bound: "-3000000000" stops at
      // 2147483648 and returns INT_MIN.
      value = negative ? -(long long)INT_MIN : INT_MAX;
      break;
    }
  }
  return int(negative ? -value : value);
}

namespace {
// Only a-z fold, so non-ASCII letters must match exactly.
char16_t FoldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - u'a' + u'A') : c; }
}  // namespace

bool SameNoCase(const QString& a, const QString& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i].unicode()) != FoldAscii(b[i].unicode())) return false;
  }
  return true;
}

bool PassesNameRule(const QString& name) {
  if (name.isEmpty()) return false;
  const char16_t c = name[0].unicode();
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool IsCommandWord(const QString& text) {
  // The wire rule, on the UTF-8 bytes that go out.
  const QByteArray bytes = text.toUtf8();
  if (!dvrproto::IsCommandWord(std::string_view(bytes.constData(), std::size_t(bytes.size())))) return false;
  // On top: C1 controls, and spaces the operator could not tell from a blank.
  return std::none_of(text.begin(), text.end(), [](QChar c) {
    const char16_t u = c.unicode();
    // 0x80-0x9F is the C1 block; isSpace also catches Unicode spaces such as no-break space.
    return (u >= 0x80 && u <= 0x9F) || c.isSpace();
  });
}

}  // namespace sitetext
