#include "ui/widgets/PictureBuffers.h"

#include "drawing/Canvas.h"
#include "platform/LargeBlock.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>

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

// Shared with the pool thread, so that it may finish after the window is gone.
struct PictureBuffers::MadeAhead {
    std::mutex mutex;
    std::condition_variable done;
    bool ready = false;
    QImage image;
};

PictureBuffers::PictureBuffers() : madeAhead_(std::make_shared<MadeAhead>()) {}

PictureBuffers::~PictureBuffers() = default;

void PictureBuffers::MakeAhead(QSize size, QImage::Format format)
{
    making_ = true;
    StartOnPool([made = madeAhead_, size, format] {
        QImage image = NewBuffer(size, format);
        if (!image.isNull())
            image.fill(0);  // every page touched here, not on the window's thread
        std::lock_guard lock(made->mutex);
        made->image = std::move(image);
        made->ready = true;
        made->done.notify_all();
    });
}

void PictureBuffers::CollectMadeAhead()
{
    if (!making_)
        return;
    std::lock_guard lock(madeAhead_->mutex);
    if (!madeAhead_->ready)
        return;
    if (!madeAhead_->image.isNull() && buffers_.size() < kKept)
        buffers_.push_back(std::move(madeAhead_->image));
    madeAhead_->image = QImage();
    madeAhead_->ready = false;
    making_ = false;
}

void PictureBuffers::FinishMakingAhead()
{
    if (making_) {
        std::unique_lock lock(madeAhead_->mutex);
        madeAhead_->done.wait(lock, [this] { return madeAhead_->ready; });
    }
    CollectMadeAhead();
}

QImage* PictureBuffers::FreeBuffer(QSize size, QImage::Format format)
{
    // Buffers of another size (the window was resized) go once they are free.
    std::erase_if(buffers_, [&](const QImage& buffer) {
        return (buffer.size() != size || buffer.format() != format) && Free(buffer);
    });
    for (QImage& buffer : buffers_)
        if (buffer.size() == size && buffer.format() == format && Free(buffer))
            return &buffer;
    return nullptr;
}

QImage PictureBuffers::Copy(const QImage& pixels, const QRect& area)
{
    const QRect source = area.intersected(pixels.rect());
    if (source.isEmpty() || pixels.depth() % 8 != 0 || pixels.colorCount() > 0)
        return pixels.copy(area);
    CollectMadeAhead();
    QImage* target = FreeBuffer(source.size(), pixels.format());
    QImage spare;  // when every kept buffer is still being encoded
    if (!target) {
        spare = NewBuffer(source.size(), pixels.format());
        if (spare.isNull())
            return pixels.copy(source);
        if (buffers_.size() < kKept) {
            buffers_.push_back(std::move(spare));
            target = &buffers_.back();
        } else {
            target = &spare;
        }
    }
    const std::size_t pixelBytes = static_cast<std::size_t>(pixels.depth() / 8);
    const std::size_t rowBytes = static_cast<std::size_t>(source.width()) * pixelBytes;
    const std::size_t skip = static_cast<std::size_t>(source.x()) * pixelBytes;
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(target->scanLine(y), pixels.constScanLine(source.y() + y) + skip, rowBytes);
    target->setDevicePixelRatio(pixels.devicePixelRatio());
    const QImage picture = *target;

    // The next step finds a free buffer even while this picture is being encoded.
    const bool anotherFree = std::any_of(buffers_.begin(), buffers_.end(), [&](const QImage& buffer) {
        return buffer.size() == source.size() && buffer.format() == pixels.format() && buffer.isDetached();
    });
    if (!anotherFree && !making_ && buffers_.size() < kKept)
        MakeAhead(source.size(), pixels.format());
    return picture;
}
