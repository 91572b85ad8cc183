// Residual distribution and the outlier test.
#include "platform/terrakit/terrakit.h"
#include "platform/terrakit/terrakit_internal.h"

#include <algorithm>
#include <vector>

namespace terrakit {

using namespace detail;

namespace {

// A position closer than this to an identical point takes its residual [m].
constexpr double kCoincident = 1e-3;
// Outlier limit: sqrt of the 99.73 % quantile of chi-square with 3 degrees
// of freedom, the three-dimensional analogue of 3 sigma.
constexpr double kOutlierFactor = 3.76;
// Lower bound of the standard deviation of unit weight [m].
constexpr double kMinSigma0 = 1e-3;
constexpr int kMaxIterations = 30;
// Points left after removing outliers: the seven parameters stay
// over-determined.
constexpr std::size_t kMinRemaining = 7;

} // namespace

// Inverse-distance weighting (Shepard, power 2):
//   out = in + sum(w_i v_i) / sum(w_i),  w_i = 1 / |in - X_t,i|^2.
int gettransresidualcoord(const double* target, const double* residuals, uint32_t n,
                          const double in[3], double out[3])
{
    return guarded([&]() -> int {
        if (!in || !out || (n > 0 && (!target || !residuals)))
            return fail(Msg::NullArgument);
        if (n == 0)
            return fail(Msg::NoPoints);
        if (!allFinite(in, 3) || !allFinite(target, 3 * std::size_t(n)) ||
            !allFinite(residuals, 3 * std::size_t(n)))
            return fail(Msg::NotFinite);
        double sum[3] = {0.0, 0.0, 0.0};
        double weights = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double dx = in[0] - target[3 * i], dy = in[1] - target[3 * i + 1],
                         dz = in[2] - target[3 * i + 2];
            const double d2 = dx * dx + dy * dy + dz * dz;
            if (d2 < kCoincident * kCoincident) {
                for (int k = 0; k < 3; ++k)
                    out[k] = in[k] + residuals[3 * i + k];
                return succeed();
            }
            const double w = 1.0 / d2;
            weights += w;
            for (int k = 0; k < 3; ++k)
                sum[k] += w * residuals[3 * i + k];
        }
        for (int k = 0; k < 3; ++k)
            out[k] = in[k] + sum[k] / weights;
        return succeed();
    });
}

// Worst-first test on the 3D residual lengths d of the estimate from the
// points still accepted (set P): sigma0 = max(sqrt(sum d^2 / (3|P| - 7)),
// 1 mm); the worst point is flagged while d > 3.76 sigma0, then the estimate
// is repeated without it. At most n - 7 points are flagged.
int gettransoutliers(const double* source, const double* target, uint32_t n, double* values,
                     int32_t* indices, int32_t capacity, int32_t* found, int16_t flag)
{
    return guarded([&]() -> int {
        if (flag != 0)
            return fail(Msg::ReservedArgument);
        if (capacity < 0)
            return fail(Msg::NegativeCapacity, {num(static_cast<long long>(capacity))});
        if (!found || (capacity > 0 && (!values || !indices)) || (n > 0 && (!source || !target)))
            return fail(Msg::NullArgument);

        std::vector<uint32_t> accepted(n);
        for (uint32_t i = 0; i < n; ++i)
            accepted[i] = i;
        struct Flagged {
            uint32_t index;
            double value;
        };
        std::vector<Flagged> flagged;

        for (;;) {
            double p[7];
            int used = 0;
            bool converged = false;
            const uint32_t m = static_cast<uint32_t>(accepted.size());
            if (!estimateHelmert(source, target, accepted.data(), m, kMaxIterations, p, used,
                                 converged))
                return 0;
            if (!converged)
                return fail(Msg::NotConverged, {num(static_cast<long long>(kMaxIterations))});
            if (accepted.size() <= kMinRemaining)
                break;
            const Helmert h = Helmert::fromParameters(p);
            double sum2 = 0.0, worst = -1.0;
            std::size_t worstAt = 0;
            for (std::size_t k = 0; k < accepted.size(); ++k) {
                const std::size_t i = accepted[k];
                double moved[3];
                h.apply(source + 3 * i, moved);
                const double vx = target[3 * i] - moved[0], vy = target[3 * i + 1] - moved[1],
                             vz = target[3 * i + 2] - moved[2];
                const double d2 = vx * vx + vy * vy + vz * vz;
                sum2 += d2;
                if (d2 > worst) {
                    worst = d2;
                    worstAt = k;
                }
            }
            const double sigma0 =
                std::max(std::sqrt(sum2 / double(3 * accepted.size() - 7)), kMinSigma0);
            const double d = std::sqrt(worst);
            if (!(d > kOutlierFactor * sigma0))
                break;
            flagged.push_back({accepted[worstAt], d});
            accepted.erase(accepted.begin() + static_cast<std::ptrdiff_t>(worstAt));
            pumpEvents();
        }

        // More outliers than room: keep the largest ones.
        if (flagged.size() > static_cast<std::size_t>(capacity)) {
            std::stable_sort(flagged.begin(), flagged.end(),
                             [](const Flagged& l, const Flagged& r) { return l.value > r.value; });
            flagged.resize(static_cast<std::size_t>(capacity));
        }
        const int32_t total = static_cast<int32_t>(n) - static_cast<int32_t>(accepted.size());
        std::sort(flagged.begin(), flagged.end(),
                  [](const Flagged& l, const Flagged& r) { return l.index < r.index; });
        for (std::size_t k = 0; k < flagged.size(); ++k) {
            indices[k] = static_cast<int32_t>(flagged[k].index + 1);
            values[k] = flagged[k].value;
        }
        *found = total;
        return succeed();
    });
}

} // namespace terrakit
