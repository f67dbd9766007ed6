#include <cmath>
#include <limits>
#include <numbers>

#include "engine/node.h"

namespace engine {

Transform Transform::then(const Transform& parent) const {
    const Transform& p = parent;
    return {p.a * a + p.c * b, p.b * a + p.d * b,          p.a * c + p.c * d,
            p.b * c + p.d * d, p.a * tx + p.c * ty + p.tx, p.b * tx + p.d * ty + p.ty};
}

Transform Transform::inverse() const {
    const float det = a * d - b * c;
    if (det == 0.0f) {
        // A node scaled to nothing has no local point for a world point; NaN makes every
        // containment test fail, so such a node never takes a touch.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        return {nan, nan, nan, nan, nan, nan};
    }
    const float inv = 1.0f / det;
    return {d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
}

float Transform::scaleX() const {
    return std::sqrt(a * a + b * b);
}

float Transform::scaleY() const {
    return std::sqrt(c * c + d * d);
}

float Transform::rotationDegrees() const {
    // y points up, so a clockwise turn by r maps the x axis to (cos r, -sin r).
    return std::atan2(-b, a) * 180.0f / std::numbers::pi_v<float>;
}

}  // namespace engine
