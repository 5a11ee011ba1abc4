#include "Page.h"

#include <algorithm>

namespace quorlin::vprinter {

Page::Page(int printableWidth, int height)
    : m_width(printableWidth), m_height(height), m_area{0, 0, printableWidth, height}
{
}

std::optional<Page::Area> Page::Fit(int pageWidth, int pageHeight, int x, int y, int width, int height)
{
    if (x < 0 || y < 0 || x >= pageWidth || y >= pageHeight || width <= 0 || height <= 0)
        return std::nullopt;
    return Area{x, y, std::min(width, pageWidth - x), std::min(height, pageHeight - y)};
}

void Page::SetArea(const Area& area)
{
    m_area = area;
    m_bottom = std::max(m_bottom, area.y + area.height);
    Home();
}

void Page::SetDirection(int direction)
{
    m_direction = direction & 3;
    Home();
}

int Page::LineLength() const
{
    return m_direction % 2 == 0 ? m_area.width : m_area.height;
}

int Page::Depth() const
{
    return m_direction % 2 == 0 ? m_area.height : m_area.width;
}

void Page::Home()
{
    m_x = 0;
    m_y = 0;
    m_ySet = false;
}

int Page::Y(int ascent)
{
    if (!m_ySet) {
        m_y = ascent;
        m_ySet = true;
    }
    return m_y;
}

bool Page::SetX(int x)
{
    if (x < 0 || x >= LineLength())
        return false;
    m_x = x;
    return true;
}

bool Page::SetY(int y)
{
    if (y < 0 || y >= Depth())
        return false;
    m_y = y;
    m_ySet = true;
    return true;
}

void Page::TabTo(int x)
{
    m_x = std::min(x, LineLength());
}

void Page::NewLine(int ascent, int dots)
{
    m_y = Y(ascent) + dots;
    m_x = 0;
}

void Page::PutDot(int x, int y)
{
    if (x < 0 || y < 0 || x >= LineLength() || y >= Depth())
        return;
    // From the direction's frame to the page: each direction starts at its own corner.
    const Area& a = m_area;
    switch (m_direction) {
    case 0:
        m_dots.Set(a.x + x, a.y + y);
        break;
    case 1:
        m_dots.Set(a.x + y, a.y + a.height - 1 - x);
        break;
    case 2:
        m_dots.Set(a.x + a.width - 1 - x, a.y + a.height - 1 - y);
        break;
    default:
        m_dots.Set(a.x + a.width - 1 - y, a.y + x);
        break;
    }
}

void Page::Place(const Bitmap& picture, int ascent)
{
    const int top = Y(ascent) - picture.height;
    m_bottom = std::max(m_bottom, m_area.y + m_area.height);
    if (m_dots.Empty())
        m_dots = Bitmap(m_width, m_height);
    for (int row = 0; row < picture.height; ++row)
        for (int column = 0; column < picture.width; ++column)
            if (picture.Get(column, row))
                PutDot(m_x + column, top + row);
    m_x += picture.width;
}

void Page::ClearArea()
{
    if (m_dots.Empty())
        return;
    for (int y = m_area.y; y < m_area.y + m_area.height; ++y)
        std::fill_n(m_dots.dots.begin() + static_cast<std::ptrdiff_t>(y) * m_width + m_area.x, m_area.width, 0);
}

Bitmap Page::Printed() const
{
    Bitmap out(m_width, m_bottom);
    if (!m_dots.Empty())
        std::copy_n(m_dots.dots.begin(), out.dots.size(), out.dots.begin());
    return out;
}

void Page::Clear()
{
    if (!m_dots.Empty())
        std::fill_n(m_dots.dots.begin(), static_cast<std::size_t>(m_bottom) * m_width, 0);
    m_bottom = 0;
    m_area = {0, 0, m_width, m_height};
    Home();
}

} // namespace quorlin::vprinter
