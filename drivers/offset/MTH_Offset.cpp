/*
 * Runs the boundary points of a piece through the offset engine and builds a new piece from what
 * comes back. The source points are translated into the engine's own point type, moved, translated
 * back and joined with the untouched inner points in a copy. The engine lives for one call only,
 * while the error code stays readable until the next call.
 */
#include "drivers/offset/MTH_Offset.h"

#include "common/IOKUS.h"
#include "common/Points.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <vector>

MTH_Offset::MTH_Offset() : m_engine(nullptr), m_error(0) {}

MTH_Offset::~MTH_Offset()
{
    // Normally deletes null, since OffsetKus clears the pointer before it returns.
    delete m_engine;
}

CLS_IOKUS* MTH_Offset::OffsetKus(CLS_IOKUS* piece, float width, int16_t side, int /*unused*/)
{
    m_error = 0;
    if (!piece || !piece->outline) {
        m_error = MTH_OffsetEngine::ErrTooFew;
        return nullptr;
    }
    const int k = static_cast<int>(piece->outlineCount);
    const int nb = std::min(k, static_cast<int>(piece->outlineBoundaryCount));
    if (nb < 4) {
        m_error = MTH_OffsetEngine::ErrTooFew;
        return nullptr;
    }
    float d, h;
    // A positive d moves towards the enclosed area, and h shifts the notch tips. With width 10,
    // side 0 gives d 10 and h 5, side 1 gives -5 and 5, side 2 gives 5 and 5.
    if (side == 0) {
        d = width;
        h = width / 2;
    } else {
        d = (side == 1) ? -width / 2 : width / 2;
        h = std::max(width / 2, 0.0f);
    }

    CLS_IOKUS* copy = new (std::nothrow) CLS_IOKUS(*piece);
    m_engine = new (std::nothrow) MTH_OffsetEngine;
    if (!copy || !m_engine) {
        delete copy;
        delete m_engine;
        m_engine = nullptr;
        m_error = MTH_OffsetEngine::ErrMemory;
        return nullptr;
    }
    try {
        std::vector<MTH_OffsetPoint> work(nb);
        for (int i = 0; i < nb; ++i) {
            const tagAPOINT& p = piece->outline[i];
            MTH_OffsetPoint& w = work[i];
            w.x = p.x;
            w.y = p.y;
            w.pen = p.atr.GetTypPenAll();
            w.type = p.atr.GetTypPoint();
            w.attr = p.atr.GetAtr();
            w.state = p.atr.IsPen() ? MTH_OffsetPoint::StatePen : 0u;
        }
        if (!m_engine->Run(work.data(), nb, d, h)) {
            m_error = m_engine->GetError();
        } else {
            const int m = m_engine->GetResultCount();
            const MTH_OffsetPoint* r = m_engine->GetResult();
            // The boundary may change length: with k 12, nb 9 and m 11, out holds 14 points and
            // the inner ones start at index 11.
            std::vector<tagAPOINT> out(m + (k - nb));
            for (int i = 0; i < m; ++i) {
                tagAPOINT& p = out[i];
                p.x = r[i].x;
                p.y = r[i].y;
                p.atr.SetPenAll(r[i].pen);
                p.atr.SetTypPoint(r[i].type);
                p.atr.SetAtr(static_cast<uint16_t>(r[i].attr));
                p.atr.SetUpDown((r[i].state & MTH_OffsetPoint::StatePen) ? 1 : 0);
            }
            // The inner lines follow as they were.
            std::copy(piece->outline + nb, piece->outline + k, out.begin() + m);
            if (!copy->SetPoints(out.data(), static_cast<int>(out.size()), m))
                m_error = MTH_OffsetEngine::ErrMemory;
            else
                m_error = m_engine->GetError();
        }
    } catch (const std::exception&) {
        m_error = MTH_OffsetEngine::ErrMemory;
    }
    // ErrSpikeLost is left out on purpose: the outline is still usable, so the copy is returned
    // with that code set.
    const bool failed = m_error == MTH_OffsetEngine::ErrMemory || m_error == MTH_OffsetEngine::ErrTooFew;
    delete m_engine;
    m_engine = nullptr;
    if (failed) {
        delete copy;
        return nullptr;
    }
    return copy;
}
