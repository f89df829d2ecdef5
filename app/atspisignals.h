// What Qt's AT-SPI bridge does not pass on to screen readers on Linux, sent
// on the accessibility bus by the program itself.
#pragma once

class QAccessibleInterface;

// Tells screen readers that a state of the item (as AT-SPI names it:
// "expanded", "collapsed") is now value. Nothing while no screen reader
// listens (Qt's bridge is not active or has no bus).
void SendAtSpiStateChanged(QAccessibleInterface* item, const char* state, bool value);
