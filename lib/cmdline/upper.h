// Upper-casing of native (UTF-8) text in place, for switch names and
// SW_UPPER values: ASCII letters and the letters of the Latin-1 range and
// of Windows-1252 (the internal set) that have a capital form. Every change
// keeps the byte length, so the text can be changed in place.
#pragma once

void UpperNativeInPlace(char* text);
