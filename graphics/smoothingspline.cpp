/*
 * Builds and evaluates a cubic smoothing spline. The constructor sizes the coefficient and 1-based
 * work arrays, then runs CALCULATESPLINE. That step picks straight segments, interpolation or
 * smoothing. For smoothing, INITSPLINE fills the fixed bands and z once. Each SUBSTITUTION(p) then
 * solves the banded system for one p, and weightedSum scores it. A secant loop repeats these two
 * until F meets the bound. value evaluates the resulting a, b, c, d per segment.
 */
#include "graphics/smoothingspline.h"

#include "graphics/gmath.h"

#include <cmath>
#include <limits>

// Keeps the leading run of strictly rising x. For example, x 0, 2, 2, 5 keeps only the knots at 0
// and 2.
std::vector<SmoothingSpline::Knot> SmoothingSpline::usableKnots(const std::vector<Knot>& knots)
{
    std::vector<Knot> out;
    // The check starts below every x, so that a first knot at x 0 or left
    // of it is kept.
    double last = -std::numeric_limits<double>::infinity();
    for (const Knot& k : knots) {
        // The negated test also stops at a NaN x, since every comparison with NaN is false.
        if (!(k.x > last))
            break;
        last = k.x;
        out.push_back(k);
    }
    return out;
}

SmoothingSpline::SmoothingSpline(std::vector<Knot> knots, double smoothing)
    : knots_(std::move(knots)), smoothing_(smoothing)
{
    const std::size_t n = knots_.size();
    a_.assign(n, 0.0);
    b_.assign(n, 0.0);
    c_.assign(n, 0.0);
    d_.assign(n, 0.0);
    if (n == 0)
        return;
    // There are n + 3 rows because index 0 is unused and the band reaches two rows past n.
    work_.assign((n + 3) * 8, 0.0);
    z_.assign(n + 3, 0.0);
    u_.assign(n + 3, 0.0);
    qu_.assign(n + 3, 0.0);
    CALCULATESPLINE();
}

void SmoothingSpline::straightSegments()
{
    const std::size_t n = knots_.size();
    // c and d are 0, so value interpolates linearly from knot to knot. With one knot only a_[0] is
    // set.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        a_[i] = knots_[i].y;
        b_[i] = (knots_[i + 1].y - knots_[i].y) / (knots_[i + 1].x - knots_[i].x);
        c_[i] = 0.0;
        d_[i] = 0.0;
    }
    a_[n - 1] = knots_[n - 1].y;
}

void SmoothingSpline::INITSPLINE()
{
    const std::size_t n = knots_.size();
    auto x = [&](std::size_t i) { return knots_[i - 1].x; };
    auto y = [&](std::size_t i) { return knots_[i - 1].y; };
    auto s = [&](std::size_t i) { return knots_[i - 1].sigma; };

    // Column 4 holds the spacings h, and columns 1 .. 3 hold the three band entries of row i of
    // Q'D.
    w(1, 4) = x(2) - x(1);
    for (std::size_t i = 2; i <= n - 1; ++i) {
        w(i, 4) = x(i + 1) - x(i);
        w(i, 1) = s(i - 1) / h(i - 1);
        w(i, 2) = -s(i) / h(i) - s(i) / h(i - 1);
        w(i, 3) = s(i + 1) / h(i);
    }
    w(n, 1) = 0.0;
    // Columns 5 .. 7 take the diagonal and the first and second off-diagonals of Q'D^2 Q, built
    // from products of the rows above.
    for (std::size_t i = 2; i <= n - 1; ++i)
        w(i, 5) = w(i, 1) * w(i, 1) + w(i, 2) * w(i, 2) + w(i, 3) * w(i, 3);
    for (std::size_t i = 3; i <= n - 1; ++i)
        w(i - 1, 6) = w(i - 1, 2) * w(i, 1) + w(i - 1, 3) * w(i, 2);
    w(n - 1, 6) = 0.0;
    for (std::size_t i = 4; i <= n - 1; ++i)
        w(i - 2, 7) = w(i - 2, 3) * w(i, 1);
    w(n - 2, 7) = 0.0;
    w(n - 1, 7) = 0.0;

    // z_i is the change of slope at inner knot i, that is Q'y.
    double previous = (y(2) - y(1)) / h(1);
    for (std::size_t i = 2; i <= n - 1; ++i) {
        const double slope = (y(i + 1) - y(i)) / h(i);
        z_[i] = slope - previous;
        previous = slope;
    }
}

// Solves (6 (1 - p) Q'D^2 Q + p R) u = z for the rows 2 .. n-1 and forms Q u.
void SmoothingSpline::SUBSTITUTION(double p)
{
    ++solutions_;
    const std::size_t n = knots_.size();
    const double m = 6.0 * (1.0 - p);
    for (std::size_t i = 2; i <= n - 1; ++i) {
        // This overwrites columns 1 .. 3 with the band of the matrix to solve; columns 5 .. 7 keep
        // the fixed products for the next p.
        w(i, 1) = m * w(i, 5) + 2.0 * p * (h(i - 1) + h(i));
        w(i, 2) = m * w(i, 6) + p * h(i);
        w(i, 3) = m * w(i, 7);
    }
    if (n >= 4) {
        // In-place LDL' factorisation: column 1 becomes the pivots, and columns 2 and 3 become the
        // multipliers.
        for (std::size_t i = 2; i <= n - 2; ++i) {
            double r = w(i, 2) / w(i, 1);
            w(i + 1, 1) -= r * w(i, 2);
            w(i + 1, 2) -= r * w(i, 3);
            w(i, 2) = r;
            r = w(i, 3) / w(i, 1);
            w(i + 2, 1) -= r * w(i, 3);
            w(i, 3) = r;
        }
        u_[1] = 0.0;
        // Clearing w(1, 3) and u_[1] makes the first forward step read zeros instead of leftovers.
        w(1, 3) = 0.0;
        u_[2] = z_[2];
        for (std::size_t i = 2; i <= n - 2; ++i)
            u_[i + 1] = z_[i + 1] - w(i, 2) * u_[i] - w(i - 1, 3) * u_[i - 1];
        u_[n] = 0.0;
        u_[n - 1] = u_[n - 1] / w(n - 1, 1);
        // This is the back substitution, with u_[n] = 0 as the natural end condition. Because n >=
        // 4, the unsigned loop stops at i = 1 without wrapping.
        for (std::size_t i = n - 2; i >= 2; --i)
            u_[i] = u_[i] / w(i, 1) - u_[i + 1] * w(i, 2) - u_[i + 2] * w(i, 3);
    } else {
        // With three knots there is a single unknown, u_2.
        u_[1] = 0.0;
        u_[2] = z_[2] / w(2, 1);
        u_[3] = 0.0;
    }
    double previous = 0.0;
    // Each pass stores the forward slope of u in qu_[i] and turns qu_[i - 1] into a slope
    // difference. The last entry is negated because it has no forward slope.
    for (std::size_t i = 2; i <= n; ++i) {
        qu_[i] = (u_[i] - u_[i - 1]) / h(i - 1);
        qu_[i - 1] = qu_[i] - previous;
        previous = qu_[i];
    }
    qu_[n] = -qu_[n];
}

// 36 sum((Qu_i sigma_i)^2) / (1 + q)^2 of the last solution.
double SmoothingSpline::weightedSum(double q) const
{
    double sum = 0.0;
    for (std::size_t i = 1; i <= knots_.size(); ++i) {
        const double v = qu_[i] * knots_[i - 1].sigma;
        sum += v * v;
    }
    return 36.0 * sum / ((1.0 + q) * (1.0 + q));
}

void SmoothingSpline::CALCULATESPLINE()
{
    const std::size_t n = knots_.size();
    if (smoothing_ == -1.0)
        smoothing_ = 10000.0;
    if (n < 3 || smoothing_ < -0.00001) {
        straightSegments();
        return;
    }
    double p = 0.0, q = 0.0;
    bool lineFit = false; // the weighted least-squares line itself
    INITSPLINE();
    if (smoothing_ > 0.00001) {
        // p = 0 gives the weighted least-squares line, so f is the largest F any smoothing can
        // reach.
        SUBSTITUTION(0.0);
        double f = weightedSum(0.0);
        if (f <= smoothing_)
            smoothing_ = f - 0.0001;
        if (smoothing_ <= 0.0) {
            // The knots lie on (or within a hair of) one straight line: no
            // bound above 0 is left to iterate towards.
            lineFit = true;
            fit_ = f;
        } else {
            // t and the first q form a one-step estimate of where 1/sqrt(F) reaches 1/sqrt(S),
            // starting from q = 0.
            double t = 0.0;
            for (std::size_t i = 2; i <= n; ++i)
                t += h(i - 1) * (u_[i - 1] * (u_[i - 1] + u_[i]) + u_[i] * u_[i]);
            const double eS = 1.0 / std::sqrt(smoothing_);
            double e = 1.0 / std::sqrt(f);
            q = (eS - e) * f / (6.0 * t * e);
            double qPrevious = 0.0, ePrevious = e;
            for (int k = 0;;) {
                p = q / (1.0 + q);
                SUBSTITUTION(p);
                f = weightedSum(q);
                ++k;
                // The loop stops within 1 % of S, or once k passes 100.
                if (std::abs(f - smoothing_) <= 0.01 * smoothing_ || k > 100)
                    break;
                e = 1.0 / std::sqrt(f);
                if (e == ePrevious)
                    break; // the secant has no slope: keep this solution
                const double step = ((q - qPrevious) / (e - ePrevious)) * (e - eS);
                const double next = q - step;
                // A non-finite q, or one at or below -1, would make p = q / (1 + q) meaningless,
                // so the last solution is kept.
                if (!std::isfinite(next) || next <= -1.0)
                    break;
                qPrevious = q;
                q = next;
                ePrevious = e;
            }
            p = q / (1.0 + q);
            fit_ = f;
        }
    } else {
        // Interpolation is p = 1, and with q = 0 the value of g below is 0, so a = y.
        p = 1.0;
        SUBSTITUTION(1.0);
        q = 0.0;
    }

    // g scales the weighted Q u into the deviation y - a. The line fit uses 6, matching q = 0.
    const double g = lineFit ? 6.0 : (q > 0.0 ? 6.0 / (1.0 + q) : 0.0);
    for (std::size_t i = 1; i <= n; ++i) {
        const double s = knots_[i - 1].sigma;
        a_[i - 1] = knots_[i - 1].y - g * s * s * qu_[i];
    }
    for (std::size_t i = 1; i <= n; ++i)
        c_[i - 1] = lineFit ? 0.0 : 6.0 * p * u_[i];
    for (std::size_t i = 1; i <= n - 1; ++i) {
        const double hi = h(i);
        // d is constant per segment. b is chosen so that y(h_i) equals a_{i+1}: a + b h + c h^2/2
        // + d h^3/6.
        d_[i - 1] = (c_[i] - c_[i - 1]) / hi;
        b_[i - 1] = (a_[i] - a_[i - 1]) / hi - ((c_[i - 1] + (d_[i - 1] / 3.0) * hi) / 2.0) * hi;
    }
}

double SmoothingSpline::value(double x) const
{
    const std::size_t n = knots_.size();
    if (n == 0)
        return 0.0;
    if (n == 1)
        return a_[0];
    std::size_t i = 0;
    // The search stops at the last segment, so any x right of the knots extends that segment; x
    // left of them uses segment 0.
    while (i + 2 < n && !(knots_[i].x <= x && x <= knots_[i + 1].x))
        ++i;
    if (x < knots_[0].x)
        i = 0;
    const double t = x - knots_[i].x;
    // Horner form of a + b t + c t^2/2 + d t^3/6.
    return a_[i] + t * (b_[i] + t * (c_[i] + t * d_[i] / 3.0) / 2.0);
}

std::int32_t SmoothingSpline::GETCOORDINATE(double x) const
{
    return whole(value(x));
}
