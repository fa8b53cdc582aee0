#pragma once
// Places and sizes of the windows are given in units of 1/1440 inch. Qt lays out in
// logical pixels of 1/96 inch and scales them for high-DPI screens itself.
constexpr int twips(int t)
{
    return (t * 96 + (t >= 0 ? 720 : -720)) / 1440;
}
// Font sizes given as point sizes need no conversion; colours are written RGB hex.
