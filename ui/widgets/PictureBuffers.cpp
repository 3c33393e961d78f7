#include "ui/widgets/PictureBuffers.h"

#include "platform/LargeBlock.h"

#include <atomic>
#include <vector>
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

// An image of `size` in a large block: a fresh one is cheap to fill.
QImage NewBuffer(QSize size, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Rows padded to 4 bytes, as QImage's own.
    const qsizetype rowBytes = (static_cast<qsizetype>(size.width()) * depth + 31) / 32 * 4;
    void* block = platform::AllocateLargeBlock(static_cast<std::size_t>(rowBytes * size.height()));
    if (!block)
        return {};
    return QImage(
        static_cast<uchar*>(block), size.width(), size.height(), rowBytes, format,
        [](void* data) { platform::FreeLargeBlock(data); }, block);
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
            buffer = NewBuffer(source.size(), pixels.format());
        target = &buffer;
        break;
    }
    QImage spare;  // when every kept buffer is still being encoded
    if (!target) {
        if (buffers_.size() < kKept) {
            buffers_.push_back(NewBuffer(source.size(), pixels.format()));
            target = &buffers_.back();
        } else {
            spare = NewBuffer(source.size(), pixels.format());
            target = &spare;
        }
    }
    if (target->isNull()) {  // no memory for a buffer
        std::erase_if(buffers_, [](const QImage& buffer) { return buffer.isNull(); });
        return pixels.copy(source);
    }
    const std::size_t rowBytes = static_cast<std::size_t>(source.width()) * (pixels.depth() / 8);
    const std::size_t skip = static_cast<std::size_t>(source.x()) * (pixels.depth() / 8);
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(target->scanLine(y), pixels.constScanLine(source.y() + y) + skip, rowBytes);
    target->setDevicePixelRatio(pixels.devicePixelRatio());
    return *target;
}
