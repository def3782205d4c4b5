#pragma once

#include <QFont>
#include <QPixmap>

// The two pictures of the about page, drawn rather than loaded so that the
// program carries no image files. Texts are drawn in the given font family.

// A stream as a row of equal frames with a cut marked on it, 200 x 141.
QPixmap DrawStreamPicture(const QFont &font);

// The program's name as an emblem on white, 200 x 78.
QPixmap DrawEmblem(const QFont &font);
