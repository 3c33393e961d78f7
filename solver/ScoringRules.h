#pragma once

// The balance score's weights and the bounds the passes use to pass over trials that cannot win:
// one home, so a bound can never drift from the score it bounds.

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace scoring {

// Weights of the balance score's terms (see BalanceScoreOfMetrics).
inline constexpr double kCountDifference = 18.0;
inline constexpr double kWeightDifferenceKg = 8.0;
inline constexpr double kBalanceWeightKg = 2.5;
inline constexpr double kCrowding = 3.2;
inline constexpr double kPlanarOffset = 6.0;
inline constexpr double kAxialOffset = 12.0;

// The terms that do not depend on where the copies stand on their spiders, in the order the
// bounds sum them. Adding a zero term is exact, so a bound may leave one out by passing 0.
inline double PositionFreeScore(double countDifference, double weightDifferenceKg, double balanceWeightKg,
                                double crowding, double axialOffset)
{
    return kCountDifference * countDifference + kWeightDifferenceKg * weightDifferenceKg
           + kBalanceWeightKg * balanceWeightKg + kCrowding * crowding
           + kAxialOffset * std::fabs(axialOffset);
}

// Weights within this much (kg) are one weight: the load limit lets a load this much over it, two
// copies whose weights differ by no more weigh alike, and a total no larger counts as no weight.
inline constexpr double kWeightToleranceKg = 1e-4;

// Weights count only above this total (kg): below it the centre of weight and the axial offset
// are taken as 0.
inline constexpr double kLeastCountedWeightKg = kWeightToleranceKg;

// The relative margin a bound keeps over a score summed another way: a ten-millionth of the
// figures, far above the rounding of either sum.
inline constexpr double kRoundingMargin = 1e-7;

// True when a figure that cannot go below floor cannot come more than gain below best.
inline bool CannotBeat(double floor, double best, double gain)
{
    return floor > best - gain + kRoundingMargin * (1.0 + std::fabs(floor) + std::fabs(best));
}

// How near the centre of weight of a list can come to the axis (mm) when one copy of weight
// `weight` moves and the others' weighted sums (kg mm) stay: the others' moments and the total
// weight are fixed, so the offset is |weight| x (its distance from the balance point) / total.
class MovedCentroid {
public:
    MovedCentroid() = default;
    MovedCentroid(double restX, double restY, double weight, double totalWeight)
        : restX_(restX), restY_(restY), weight_(weight), total_(totalWeight)
    {
        if (weight_ != 0.0) {
            balanceX_ = -restX_ / weight_;
            balanceY_ = -restY_ / weight_;
        }
    }

    // The offset with the moved copy distanceToBalance(qx, qy) millimetres from the point (qx, qy)
    // where its weight would balance the rest, less a micrometre for the rounding of trial
    // positions; 0 when the weights are too small to count.
    template <class Distance>
    double LeastOffset(Distance distanceToBalance) const
    {
        if (!(total_ > kLeastCountedWeightKg))
            return 0.0;
        if (weight_ == 0.0)
            return std::sqrt(restX_ * restX_ + restY_ * restY_) / total_;
        const double gap = std::max(distanceToBalance(balanceX_, balanceY_) - 0.001, 0.0);
        return std::fabs(weight_) * gap / total_;
    }

    // The same over the trials along the ray (cosAngle, sinAngle) between lowMm and highMm.
    double LeastOffsetOnRay(double cosAngle, double sinAngle, double lowMm, double highMm) const
    {
        return LeastOffset([&](double qx, double qy) {
            const double t = std::clamp(qx * cosAngle + qy * sinAngle, lowMm, highMm);
            const double ex = qx - t * cosAngle;
            const double ey = qy - t * sinAngle;
            return std::sqrt(ex * ex + ey * ey);
        });
    }

    double RestX() const { return restX_; }
    double RestY() const { return restY_; }
    double Weight() const { return weight_; }
    double TotalWeight() const { return total_; }
    double BalanceX() const { return balanceX_; }
    double BalanceY() const { return balanceY_; }

private:
    double restX_ = 0.0;
    double restY_ = 0.0;
    double weight_ = 0.0;
    double total_ = 0.0;
    double balanceX_ = 0.0;
    double balanceY_ = 0.0;
};

}  // namespace scoring
