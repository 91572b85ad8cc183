// SmoothingSpline: a weighted cubic smoothing spline y(x) through or near a
// row of knots, in device units (pure arithmetic, no drawing).
//
// Each knot (x_i, y_i) carries sigma_i, the standard deviation of y_i. One
// smoothing bound S limits F = sum(((y_i - a_i) / sigma_i)^2), the weighted
// sum of squared deviations of the curve values a_i from the knots:
//  - |S| <= 0.00001: the interpolating natural cubic spline (a_i = y_i,
//    second derivative 0 at both ends);
//  - S > 0.00001: the curve that meets F = S within 1 %, found by a secant
//    iteration on 1/sqrt(F) (at most 101 solutions after the first); a bound
//    the weighted least-squares line already meets is lowered to just below
//    that line's F, so the curve comes out as nearly that line;
//  - S = -1 stands for 10000; any other S < -0.00001, or fewer than three
//    knots, gives straight segments from knot to knot.
// The method is Reinsch's (Numer. Math. 10, 1967), solved as a banded
// system of bandwidth 2 in O(n) per solution.
//
// On segment i (x_i <= x <= x_{i+1}), t = x - x_i:
//   y(t) = a_i + b_i t + c_i t^2 / 2 + d_i t^3 / 6.
//
// Degenerate data: when every knot lies on one straight line, or the
// lowered bound would reach 0, the curve is the weighted least-squares line
// itself (no division by F = 0); when two successive solutions give the same
// F, the iteration stops with the last one.
#pragma once

#include <cstdint>
#include <vector>

class SmoothingSpline {
public:
    struct Knot {
        double x = 0.0;
        double y = 0.0;
        double sigma = 30.0; // standard deviation of y, device units, > 0
    };

    // The knots in use: the given ones up to (not including) the first
    // whose x is not strictly right of its predecessor's.
    static std::vector<Knot> usableKnots(const std::vector<Knot>& knots);

    // Computes the spline of knots whose x grows strictly (usableKnots());
    // smoothing: the bound S described above.
    SmoothingSpline(std::vector<Knot> knots, double smoothing);

    std::size_t size() const { return knots_.size(); }
    const std::vector<Knot>& knots() const { return knots_; }
    // The bound in force at the end (10000 for -1; lowered when the
    // straight-line fit already met it).
    double smoothing() const { return smoothing_; }
    // The weighted sum of squares F of the last solution (0 when the
    // spline interpolates or draws straight segments).
    double fit() const { return fit_; }
    // Number of banded-system solutions made (0 for straight segments).
    int solutions() const { return solutions_; }

    // Coefficients, one per knot (the last knot's b and d are 0).
    const std::vector<double>& a() const { return a_; }
    const std::vector<double>& b() const { return b_; }
    const std::vector<double>& c() const { return c_; }
    const std::vector<double>& d() const { return d_; }

    // The curve's value at x: the segment is the first i with
    // x_i <= x <= x_{i+1} (a knot belongs to the segment on its left);
    // outside the knots the end segments are extended.
    double value(double x) const;
    // value(x) to the nearest whole number, halves away from zero.
    std::int32_t GETCOORDINATE(double x) const;

private:
    void straightSegments();
    void INITSPLINE();
    void SUBSTITUTION(double p);
    double weightedSum(double q) const;
    void CALCULATESPLINE();

    // 1-based working storage: index 0 unused, so that the formulas read
    // as written; two spare slots at the end for the band's reach.
    double& w(std::size_t i, int col) { return work_[i * 8 + col]; }
    double h(std::size_t i) const { return work_[i * 8 + 4]; }

    std::vector<Knot> knots_;
    double smoothing_;
    double fit_ = 0.0;
    int solutions_ = 0;
    std::vector<double> a_, b_, c_, d_; // 0-based results
    std::vector<double> work_;          // (n + 3) rows x 8
    std::vector<double> z_, u_, qu_;    // 1-based, n + 3
};
