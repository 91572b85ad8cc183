// The rule for a control drawn over its owner's canvas (the transparent
// group box, the transparent fixed icon): its widget is the size of its
// drawing and paints only its own pixels, so the owner's canvas shows
// around them; it takes neither the mouse (the controls beside and inside
// it stay usable) nor the focus, and it lies under its siblings.
#pragma once

#include <QWidget>

namespace gwin {

// Makes `control` (already placed over its owner) follow the rule above.
inline void drawOverCanvas(QWidget& control)
{
    control.setAttribute(Qt::WA_TransparentForMouseEvents);
    control.setAttribute(Qt::WA_NoSystemBackground);
    control.setAutoFillBackground(false);
    control.setFocusPolicy(Qt::NoFocus);
    control.lower();
}

} // namespace gwin
