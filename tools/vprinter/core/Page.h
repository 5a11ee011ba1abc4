#pragma once

#include "Bitmap.h"

#include <optional>

namespace quorlin::vprinter {

// The page of page mode (ESC L): a buffer as wide as the printable area and as long as the page
// (kMaxHeight dots unless the printer was given a shorter one), in which print areas (ESC W) are
// filled in one of four directions (ESC T) and which FF or ESC FF prints all together. Positions
// are taken in the direction's own frame: x runs along the line from the start corner, y across
// the lines, and y is the baseline, the row just below what is placed there (a character's
// bottom, a picture's lower edge).
class Page {
public:
    static constexpr int kMaxHeight = 1662; // dots of paper feed one page holds

    struct Area {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    Page(int printableWidth, int height);

    // ESC W in dots from the top left of a page of `pageWidth` by `pageHeight`: nullopt for an
    // origin outside it or an empty area (the printer ignores those); an area reaching past it is
    // cut to it.
    static std::optional<Area> Fit(int pageWidth, int pageHeight, int x, int y, int width, int height);
    // An area from Fit(); the print position goes back to the start corner.
    void SetArea(const Area& area);
    const Area& CurrentArea() const { return m_area; }
    // ESC T 0..3: left to right from the top left, bottom to top from the bottom left, right to
    // left from the bottom right, top to bottom from the top right. The position goes back to the
    // start corner.
    void SetDirection(int direction);
    int Direction() const { return m_direction; }
    int LineLength() const; // the area along the line
    int Depth() const;      // the area across the lines

    int X() const { return m_x; }
    // The baseline. Until something sets it, the first line sits `ascent` dots (one character of
    // the standard height) below the start corner, so taller things are cut at the area's edge.
    int Y(int ascent);
    // ESC $ / ESC \ and GS $ / GS \: false (and nothing moves) outside the area.
    bool SetX(int x);
    bool SetY(int y);
    // To a tab stop; a stop past the line leaves the position at the line's end.
    void TabTo(int x);
    // The next line: x back to the start of the line, the baseline `dots` further.
    void NewLine(int ascent, int dots);

    // Lays a picture down with its lower left corner at the print position and moves the position
    // past it, as a character is placed. What falls outside the area is cut off.
    void Place(const Bitmap& picture, int ascent);
    // CAN: the dots inside the current area go; what other areas hold stays.
    void ClearArea();
    // The page as it prints: the printable width, down to the lowest area used on it.
    Bitmap Printed() const;
    // An empty page with the whole printable area as its area; the direction stays.
    void Clear();

private:
    void Home();
    void PutDot(int x, int y);

    int m_width;
    int m_height;
    Bitmap m_dots;
    Area m_area;
    int m_bottom = 0; // the lowest edge of the areas used since the page was cleared
    int m_direction = 0;
    int m_x = 0;
    int m_y = 0;
    bool m_ySet = false;
};

} // namespace quorlin::vprinter
