// The main screen's destination controls: the field showing the destination folder and the
// Destination button beside it. Either opens the folder chooser while no install runs; a new
// destination is scanned in the same frame.
#pragma once

// Draws both controls and acts on this frame's click. Returns true when a new destination was set.
bool destination_controls();
