#pragma once
// Images that step pictures are copied into, kept for reuse. A fresh picture of a page is a few MB
// of new memory whose first touch cost ~15 ms of page faults on the window's thread; copying into
// a buffer the encoder has finished with costs a fraction of a millisecond. A new buffer is taken in
// huge pages where the system offers them, and made ahead on a pool thread when the last free one
// is taken.

#include <QImage>
#include <QRect>

#include <cstddef>
#include <memory>
#include <vector>

class PictureBuffers {
public:
    // At most this many buffers are kept; when all are still being encoded, a new one is used once.
    static constexpr std::size_t kKept = 8;

    PictureBuffers();
    ~PictureBuffers();
    PictureBuffers(const PictureBuffers&) = delete;
    PictureBuffers& operator=(const PictureBuffers&) = delete;

    // The pixels of `area` (within `pixels`), with its device pixel ratio. The image returned shares
    // a kept buffer: it must only be read, and the buffer is reused once every copy of it is gone.
    QImage Copy(const QImage& pixels, const QRect& area);

    // Waits for a buffer being made ahead and keeps it (for tests).
    void FinishMakingAhead();

private:
    struct MadeAhead;

    QImage* FreeBuffer(QSize size, QImage::Format format);
    void CollectMadeAhead();
    void MakeAhead(QSize size, QImage::Format format);

    std::vector<QImage> buffers_;
    std::shared_ptr<MadeAhead> madeAhead_;
    bool making_ = false;
};
