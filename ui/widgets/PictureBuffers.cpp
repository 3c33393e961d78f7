#include "ui/widgets/PictureBuffers.h"

#include <atomic>
#include <cstring>

namespace {

// Nobody else holds the image: the encoder that read it has dropped its copy.
bool Free(const QImage& buffer)
{
    if (!buffer.isDetached())
        return false;
    // The encoder's reads happen before its release of the image; see them finished before writing.
    std::atomic_thread_fence(std::memory_order_acquire);
    return true;
}

}  // namespace

QImage PictureBuffers::Copy(const QImage& pixels, const QRect& area)
{
    const QRect source = area.intersected(pixels.rect());
    if (source.isEmpty() || pixels.depth() % 8 != 0 || pixels.colorCount() > 0)
        return pixels.copy(area);
    QImage* target = nullptr;
    for (QImage& buffer : buffers_) {
        if (!Free(buffer))
            continue;
        if (buffer.size() != source.size() || buffer.format() != pixels.format())
            buffer = QImage(source.size(), pixels.format());
        target = &buffer;
        break;
    }
    if (!target) {
        if (buffers_.size() >= kKept)
            return pixels.copy(source);
        buffers_.emplace_back(source.size(), pixels.format());
        target = &buffers_.back();
    }
    if (target->isNull())
        return pixels.copy(source);
    const std::size_t rowBytes = static_cast<std::size_t>(source.width()) * (pixels.depth() / 8);
    const std::size_t skip = static_cast<std::size_t>(source.x()) * (pixels.depth() / 8);
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(target->scanLine(y), pixels.constScanLine(source.y() + y) + skip, rowBytes);
    target->setDevicePixelRatio(pixels.devicePixelRatio());
    return *target;
}
