// The greeting: the picture on the shell's canvas, painted once per program
// run while the shell is shown, and how long the shell holds it.
//
// The picture: the default background colour with a spot gradient, the
// program's title, the three lines of the shell's messages 6 to 8 below it
// (world y grows upward) and the maker's company line at the lower right
// corner. Fonts are given for a 640 x 480 reference device, so the lettering
// grows with the canvas.
#pragma once

#include <string>
#include <vector>

class GRAPHICS;

// How long the shell holds the greeting, in ms: 4000 with the greeting
// option on, else 500.
int greetingWait(bool greetingOn);

// Paints the greeting picture through the drawing context; texts is the
// shell's message table.
void paintGreeting(GRAPHICS& g, const std::vector<std::string>& texts);
