// MNG (and JNG) through libmng: the first frame as the library composes it onto an RGBA canvas.
#include "imaging/Decoders.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

#include <libmng.h>

namespace quorlin::imaging {

namespace {

struct MngState {
    Bytes data;
    std::size_t pos = 0;
    Image canvas;
    bool sized = false;
};

MngState& State(mng_handle handle)
{
    return *static_cast<MngState*>(mng_get_userdata(handle));
}

// Embedded images and their object buffers are sized from chunks other than the frame header, so
// the library's whole working memory is held to a budget. Its allocator callbacks carry no handle,
// hence a running total per thread, reset by each decode.
thread_local std::uint64_t t_allocated = 0;

mng_ptr MNG_DECL Allocate(mng_size_t length)
{
    if (length > LibraryMemoryBudget() - std::min(t_allocated, LibraryMemoryBudget()))
        return nullptr;                 // the library reports MNG_OUTOFMEMORY and stops
    mng_ptr p = std::calloc(1, length); // the library expects zeroed memory
    if (p)
        t_allocated += length;
    return p;
}

void MNG_DECL Release(mng_ptr p, mng_size_t length)
{
    if (p)
        t_allocated -= std::min<std::uint64_t>(t_allocated, length);
    std::free(p);
}

mng_bool MNG_DECL OpenStream(mng_handle)
{
    return MNG_TRUE;
}

mng_bool MNG_DECL CloseStream(mng_handle)
{
    return MNG_TRUE;
}

mng_bool MNG_DECL ReadData(mng_handle handle, mng_ptr out, mng_uint32 length, mng_uint32p read)
{
    MngState& s = State(handle);
    const std::size_t n = std::min<std::size_t>(length, s.data.size() - s.pos);
    std::memcpy(out, s.data.data() + s.pos, n);
    s.pos += n;
    *read = static_cast<mng_uint32>(n);
    return MNG_TRUE;
}

// The library composes the frame onto a canvas of the whole picture, so its size is held to this
// many dots (64 MB of RGBA) whatever the pixel limit.
constexpr std::uint64_t kCanvasDots = std::uint64_t{1} << 24;

mng_bool MNG_DECL ProcessHeader(mng_handle handle, mng_uint32 width, mng_uint32 height)
{
    MngState& s = State(handle);
    if (s.sized || std::uint64_t{width} * height > kCanvasDots || !s.canvas.allocate(width, height))
        return MNG_FALSE;
    std::fill(s.canvas.rgba.begin(), s.canvas.rgba.end(), 0); // transparent until drawn
    s.sized = true;
    return MNG_TRUE;
}

mng_ptr MNG_DECL CanvasLine(mng_handle handle, mng_uint32 line)
{
    MngState& s = State(handle);
    if (line >= static_cast<mng_uint32>(s.canvas.height))
        return nullptr;
    return s.canvas.row(static_cast<int>(line));
}

mng_bool MNG_DECL Refresh(mng_handle, mng_uint32, mng_uint32, mng_uint32, mng_uint32)
{
    return MNG_TRUE;
}

mng_uint32 MNG_DECL TickCount(mng_handle)
{
    return 0;
}

mng_bool MNG_DECL SetTimer(mng_handle, mng_uint32)
{
    return MNG_TRUE;
}

struct MngCloser {
    void operator()(mng_handle h) const { mng_cleanup(&h); }
};

} // namespace

bool DecodeMng(Bytes file, RowSink& sink)
{
    MngState state;
    state.data = file;
    t_allocated = 0;
    std::unique_ptr<std::remove_pointer_t<mng_handle>, MngCloser> handle(
        mng_initialize(&state, Allocate, Release, MNG_NULL));
    if (!handle)
        return false;
    mng_handle h = handle.get();
    mng_setcb_openstream(h, OpenStream);
    mng_setcb_closestream(h, CloseStream);
    mng_setcb_readdata(h, ReadData);
    mng_setcb_processheader(h, ProcessHeader);
    mng_setcb_getcanvasline(h, CanvasLine);
    mng_setcb_refresh(h, Refresh);
    mng_setcb_gettickcount(h, TickCount);
    mng_setcb_settimer(h, SetTimer);
    mng_set_canvasstyle(h, MNG_CANVAS_RGBA8);
    // An animation stops after its first frame and asks to be woken up: that frame is the picture.
    const mng_retcode rc = mng_readdisplay(h);
    if ((rc != MNG_NOERROR && rc != MNG_NEEDTIMERWAIT) || !state.sized ||
        !sink.begin(state.canvas.width, state.canvas.height))
        return false;
    for (int y = 0; y < state.canvas.height; ++y)
        if (sink.wants(y))
            sink.put(y, state.canvas.row(y), DotFormat::Rgba);
    return true;
}

} // namespace quorlin::imaging
