#pragma once
// The design's two faces, 微软雅黑 and 新宋体, as this machine can show them.
// Where a face is missing, the first installed stand-in is named instead,
// found once: asked for a face it does not have, Qt searches the fonts for
// fallbacks again for every new size, which costs the first frame dearly.

#include <QFont>
#include <QString>

namespace faces {

// Registers the stand-ins as Qt font substitutions, for any font still
// asking for a design face by name. Needs no application.
void installSubstitutions();
// The family to ask for: the design face when installed, else the first
// installed stand-in, else the design face itself. Needs the application.
QString family(const QString& designFace);
// That family at a size in pixels.
QFont font(const QString& designFace, int pixelSize);
// The font of every text the design gives no face of its own: 微软雅黑 at
// 13 pixels. The design's boxes are cut for that size: at 14 pixels the help
// text's longest paragraph, with its indent of two characters' width, runs
// past its 550-pixel label, and a subject of five characters fills a
// 100-pixel combo box to its arrow.
QFont defaultFont();

} // namespace faces
