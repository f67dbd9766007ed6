#include "Outbox.h"

#include <algorithm>

namespace trelline::server {

namespace {
// Past this many bytes of frames already sent, the buffer is moved down before it grows.
constexpr std::size_t kCompactAfter = 64 * 1024;
}  // namespace

void Outbox::compact() {
    // Only whole frames already sent are moved out, so the first mark always starts at 0.
    const std::size_t sent = firstMark_ == 0 ? 0 : marks_[firstMark_ - 1].end;
    if (sent > kCompactAfter && sent * 2 > bytes_.size()) {
        bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(sent));
        marks_.erase(marks_.begin(), marks_.begin() + static_cast<std::ptrdiff_t>(firstMark_));
        for (Mark& m : marks_) m.end -= sent;
        head_ -= sent;
        firstMark_ = 0;
    }
}

void Outbox::appendRaw(std::span<const std::uint8_t> bytes) {
    compact();
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    marks_.push_back({bytes_.size(), 0});
}

void Outbox::append(ws::Opcode opcode, std::span<const std::uint8_t> payload, bool counted) {
    compact();
    std::uint8_t header[ws::kMaxHeaderBytes];
    const std::size_t headerBytes = ws::writeHeader(opcode, payload.size(), header);
    bytes_.insert(bytes_.end(), header, header + headerBytes);
    bytes_.insert(bytes_.end(), payload.begin(), payload.end());
    const std::size_t weight = counted ? payload.size() : 0;
    marks_.push_back({bytes_.size(), weight});
    queuedPayload_ += weight;
}

void Outbox::consume(std::size_t n) {
    head_ += n;
    while (firstMark_ < marks_.size() && marks_[firstMark_].end <= head_) {
        queuedPayload_ -= marks_[firstMark_].counted;
        ++firstMark_;
    }
    if (empty()) clear();
}

void Outbox::dropUnstarted() {
    // The first frame not completely handed over has begun when the head is past its start.
    std::size_t keep = firstMark_;
    if (keep < marks_.size()) {
        const std::size_t start = keep == 0 ? 0 : marks_[keep - 1].end;
        if (head_ > start) ++keep;
    }
    for (std::size_t i = keep; i < marks_.size(); ++i) queuedPayload_ -= marks_[i].counted;
    const std::size_t end = keep == 0 ? 0 : marks_[keep - 1].end;
    bytes_.resize(std::max(end, head_));
    marks_.resize(keep);
    if (empty()) clear();
}

void Outbox::clear() {
    // A burst's buffer is not kept for ever: most connections only ever queue a few small frames.
    if (bytes_.capacity() > kCompactAfter) bytes_ = std::vector<std::uint8_t>();
    bytes_.clear();
    head_ = 0;
    marks_.clear();
    firstMark_ = 0;
    queuedPayload_ = 0;
}

}  // namespace trelline::server
