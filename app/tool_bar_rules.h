#pragma once
// The tool bar's rules as plain functions: which buttons a logged-on
// operator may use, and the clock's text and place. The tool bar view and
// its tests share them.
#include <QDateTime>
#include <QRect>
#include <QString>

namespace tool_bar {

constexpr int kButtons = 7;
constexpr int kButtonPitch = 50;  // button i sits at x = i * 50 + 1
constexpr int kButtonWidth = 42;
constexpr int kButtonHeight = 40;
constexpr int kImageBase = 500;   // button i shows images 500 + 10 * i ...
constexpr int kImageStep = 10;
constexpr int kSecondImageOffset = 5;  // ... and its second set from + 5

constexpr int kClockTop = 11;
constexpr int kClockRightMargin = 10;
constexpr int kClockLeftmost = 480;  // a narrow tool bar never draws the clock further left

// Setting-DVR: an administrator with a DVR whose report connection is
// logged in (status 2 or more). A DVR still connecting has nothing to set up.
bool SettingDvrEnabled(int permission, int status);
// User account: an administrator.
bool UserAccountEnabled(int permission);

// "%04d-%02d-%02d  %02d:%02d:%02d" (two blanks between date and time).
QString ClockText(const QDateTime& now);
// Left edge of the clock text: right-aligned 10 pixels from the right edge,
// never left of x = 480.
int ClockLeft(int viewWidth, int textWidth);
// What one clock drawing covers, for a text of textWidth x lineHeight pixels.
QRect ClockRect(int viewWidth, int textWidth, int lineHeight);

}  // namespace tool_bar
