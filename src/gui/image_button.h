// The installer's picture button: a rectangle cut from the installer's artwork, tinted, with a
// hovered and a pressed look, reporting a click. Main thread only.
#pragma once

// Tints of a picture button.
enum : int {
  tint_none = 0,   // as drawn
  tint_green = 1,  // an active button
  tint_red = 2,    // a button that cannot be used now
};

// Draws the artwork's w by h texels at (u, v) (from its bottom left) over (x, y)-(x + w, y + h).
// The artwork holds each button three times: normal at v, hovered one row (h + 1 texels) below,
// pressed two rows below; `hover` shows those looks while the mouse is over it. Returns true when
// the mouse was clicked inside it this frame, whether or not it hovers.
bool image_button(float x, float y, float u, float v, float w, float h, bool hover, int tint);

// The turning globe: the 64 by 64 cell `frame` of the artwork's globe sheet (eight cells a row,
// from 66 texels up), drawn at (x, y) without hover or tint.
void draw_globe(float x, float y, int frame);
