// A graphic shell window: a top-level window whose client area, which holds
// child document windows, is a canvas drawn through a drawing context
// (graphicwindow.h describes the protocol).
//
// The canvas is the client area's viewport; the child windows lie over it.
// The context starts with the background colour 7 (grey 192) and never gives
// canvas space to a tool bar. Restoring or maximising the shell repaints its
// canvas and the canvases of its graphic child windows; while the shell is
// being resized the client only shows its old picture (isSizing()), and one
// repaint follows the end of the resize.
#pragma once

#include "platform/fw/fw_windows.h"
#include "graphics/windows/graphicwindow.h"

class GSHELLWINDOW : public fw::ShellWindow, public GraphicWindow {
public:
    explicit GSHELLWINDOW(QWidget* owner = nullptr);

    // Shows the whole canvas again, rebuilding it first when it has no
    // picture yet or its size changed.
    void INTERNREFRESH();

    bool isShellOrScrollWindow() const override { return true; }

protected:
    void changeEvent(QEvent* event) override;

private:
    class Client;
};
