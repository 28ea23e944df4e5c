// The line layout of data files: the XML text cut into one line per tag.
#pragma once

#include <ostream>
#include <string>

// Writes text with a line break after every ">": whatever follows the last ">"
// is dropped; runs of ">" count as one; a line feed already following a ">"
// is kept and not doubled.
void VEKWriteOneTagPerLine(const std::string& text, std::ostream& out);
