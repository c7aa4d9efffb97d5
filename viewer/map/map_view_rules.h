#pragma once
// The map viewer's rules that need no window: which elements of a DVR's map
// take part, their status icons, where the background goes and which file it
// is. Element indexes of a DVR's map: 0-15 sensors 1-16, 16-19 control
// outputs 1-4, 20-35 cameras 1-16.
#include <QRect>
#include <QSize>
#include <QString>

namespace map_rules {

constexpr int kFirstOutput = 16;
constexpr int kFirstCamera = 20;
constexpr int kShownOfFourChannel = 4;  // a 4-channel DVR's map shows 4 of each kind

// Whether element e of a DVR's map is drawn and hit: a 4-channel DVR shows
// sensors 1-4, outputs 1-4 and cameras 1-4 only.
bool ShownOnSiteMap(int e, bool fourChannel);

// Icon (QV_cMapElement::s_strIconFile) of element e of a DVR's map whose DVR has status.
int SiteMapIcon(int e, int status);

// The background picture fitted into the client area, whole and centred.
QRect FittedBackground(QSize picture, QSize client);

// The file of a stored background path: "\" read as "/", a relative path
// inside the program folder (which ends with "/"), an absolute one as it is.
QString BackgroundFile(const QString& stored, const QString& programFolder);

}  // namespace map_rules
