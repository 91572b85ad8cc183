// Seven-parameter similarity transformation: least-squares estimation and
// residuals.
//
// Model (position vector, small angles), with x_s, x_t geocentric [m]:
//   x_t = T + (1 + s) (I + Omega) x_s,   Omega x = omega x x (cross product).
// The estimate works on centroid-reduced coordinates, x = x_s - c_s and
// y = x_t - c_t, where the model reads y = t + (1 + s)(x + omega x x) with
// T = c_t + t - (1 + s)(I + Omega) c_s. The rotation and scale unknowns are
// scaled by the RMS radius L of the reduced source points, so that all seven
// columns of the normal equations have the same magnitude.
//
// The model is linear in t, s and b = (1 + s) omega:
//   y = t + (1 + s) x + b x x,
// so its least-squares optimum is one linear solve away. The first step
// is the Gauss-Newton step from zero, whose normal equations are exactly
// those of this linear model; read as (t, b, s) and with omega = b / (1 + s)
// it is the optimum itself rather than a first approximation. The later
// steps keep the first step's factorisation (a chord iteration: the
// Jacobian changes only by factors 1 + s and omega, a few parts in a
// million) and only rebuild the gradient at the current estimate; at the
// optimum that gradient vanishes, so the second step normally confirms the
// convergence. Every call runs on the caller's stack (no allocation) and
// reads no shared state, so concurrent calls are safe.
#include "platform/terrakit/terrakit.h"
#include "platform/terrakit/terrakit_internal.h"

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <Eigen/Geometry>

namespace terrakit {
namespace detail {
namespace {

using Vec3 = Eigen::Vector3d;
using Vec7 = Eigen::Matrix<double, 7, 1>;
using Mat3 = Eigen::Matrix3d;
using Mat7 = Eigen::Matrix<double, 7, 7>;

// An update is converged when it moves no point by more than this [m].
constexpr double kConvergence = 1e-7;
// Smallest accepted ratio of the smallest to the largest LDLT pivot of the
// scaled normal equations; below it the points do not fix all parameters.
constexpr double kRankRatio = 1e-12;

inline Vec3 point(const double* block, uint32_t i)
{
    return Vec3(block[3 * std::size_t(i)], block[3 * std::size_t(i) + 1],
                block[3 * std::size_t(i) + 2]);
}

} // namespace

int estimateHelmert(const double* source, const double* target, const uint32_t* sel, uint32_t m,
                    int maxIterations, double parameters[7], int& iterations, bool& converged)
{
    if (m < 3)
        return fail(Msg::TooFewPoints, {num(static_cast<long long>(m))});
    if (maxIterations < 1)
        return fail(Msg::IterationLimit, {num(static_cast<long long>(maxIterations))});
    auto index = [&](uint32_t k) { return sel ? sel[k] : k; };

    Vec3 cs = Vec3::Zero(), ct = Vec3::Zero();
    for (uint32_t k = 0; k < m; ++k) {
        const Vec3 xs = point(source, index(k)), xt = point(target, index(k));
        if (!xs.allFinite() || !xt.allFinite())
            return fail(Msg::NotFinite);
        cs += xs;
        ct += xt;
    }
    cs /= double(m);
    ct /= double(m);

    double sumR2 = 0.0, maxR = 0.0;
    for (uint32_t k = 0; k < m; ++k) {
        const double r2 = (point(source, index(k)) - cs).squaredNorm();
        sumR2 += r2;
        maxR = std::max(maxR, std::sqrt(r2));
    }
    const double scale = std::sqrt(sumR2 / double(m));
    if (!(scale > 0.0))
        return fail(Msg::RankDeficient);

    // The first step: the normal equations at zero from sums over the
    // points. With J = [I, -k [x]x, x / L] (k = 1 / L) they read
    //   N = [[m I, -k [Sx]x, Sx / L], [k [Sx]x, k^2 (tr(Sxx) I - Sxx), 0],
    //        [Sx^T / L, 0, tr(Sxx) / L^2]],
    // g = [S r, k S(x x r), S(x . r) / L] with r = y - x, where Sx, Sxx are
    // the sums of x and x x^T ([x]x v = x x v; the rotation and scale
    // columns are orthogonal point by point).
    Vec3 sx = Vec3::Zero(), gt = Vec3::Zero(), gomega = Vec3::Zero();
    Mat3 sxx = Mat3::Zero();
    double gs = 0.0;
    for (uint32_t j = 0; j < m; ++j) {
        const Vec3 x = point(source, index(j)) - cs;
        const Vec3 r = (point(target, index(j)) - ct) - x;
        sx += x;
        sxx.noalias() += x * x.transpose();
        gt += r;
        gomega += x.cross(r);
        gs += x.dot(r);
    }
    const double k0 = 1.0 / scale;
    const double trace = sxx.trace();
    Mat3 skew;
    skew << 0.0, -sx.z(), sx.y(), sx.z(), 0.0, -sx.x(), -sx.y(), sx.x(), 0.0;
    Mat7 n = Mat7::Zero();
    n.topLeftCorner<3, 3>() = double(m) * Mat3::Identity();
    n.block<3, 3>(0, 3) = -k0 * skew;
    n.block<3, 3>(3, 0) = k0 * skew;
    n.block<3, 1>(0, 6) = sx / scale;
    n.block<1, 3>(6, 0) = sx.transpose() / scale;
    n.block<3, 3>(3, 3) = k0 * k0 * (trace * Mat3::Identity() - sxx);
    n(6, 6) = trace / (scale * scale);
    const Eigen::LDLT<Mat7> ldlt(n);
    const Vec7 d = ldlt.vectorD().cwiseAbs();
    if (ldlt.info() != Eigen::Success || !n.allFinite() ||
        !(d.minCoeff() > kRankRatio * d.maxCoeff()))
        return fail(Msg::RankDeficient);
    Vec7 g;
    g << gt, k0 * gomega, gs / scale;

    Vec3 t = Vec3::Zero(), omega = Vec3::Zero();
    double s = 0.0;
    converged = false;
    iterations = 0;
    for (int iter = 1; iter <= maxIterations; ++iter) {
        iterations = iter;
        if (iter > 1) {
            // The gradient at the current estimate (the Jacobian's
            // rotation columns carry k = (1 + s) / L, its scale column the
            // rotated points).
            gt.setZero();
            gomega.setZero();
            gs = 0.0;
            for (uint32_t j = 0; j < m; ++j) {
                const Vec3 x = point(source, index(j)) - cs;
                const Vec3 y = point(target, index(j)) - ct;
                const Vec3 rotated = x + omega.cross(x);
                const Vec3 r = y - (t + (1.0 + s) * rotated);
                gt += r;
                gomega += x.cross(r);
                gs += rotated.dot(r);
            }
            g << gt, ((1.0 + s) / scale) * gomega, gs / scale;
        }
        const Vec7 delta = ldlt.solve(g);
        if (!delta.allFinite())
            return fail(Msg::RankDeficient);

        const Vec3 dt = delta.head<3>();
        Vec3 domega = delta.segment<3>(3) / scale;
        const double ds = delta(6) / scale;
        // The first step solves for b = (1 + s) omega.
        if (iter == 1 && 1.0 + ds > 0.0)
            domega /= 1.0 + ds;
        // Upper bound of the largest displacement of a point by this update.
        const double move = dt.norm() + std::fabs(ds) * maxR * (1.0 + omega.norm()) +
                            std::fabs(1.0 + s) * domega.norm() * maxR;
        t += dt;
        omega += domega;
        s += ds;
        if (move <= kConvergence) {
            converged = true;
            break;
        }
    }

    Helmert h;
    h.r[0] = omega.x();
    h.r[1] = omega.y();
    h.r[2] = omega.z();
    h.mu = 1.0 + s;
    double moved[3];
    const double c[3] = {cs.x(), cs.y(), cs.z()};
    h.apply(c, moved);
    for (int i = 0; i < 3; ++i) {
        parameters[i] = ct(i) + t(i) - moved[i];
        parameters[3 + i] = omega(i) / Helmert::kArcSecond;
    }
    parameters[6] = s * 1e6;
    return succeed();
}

} // namespace detail

using namespace detail;

int gettranshelmert(const double* source, const double* target, uint32_t n, int16_t kind,
                    int16_t maxIterations, int16_t* iterations, double parameters[7],
                    const void* reserved)
{
    return guarded([&]() -> int {
        if (kind != 1)
            return fail(Msg::TransformKind, {num(static_cast<long long>(kind))});
        if (reserved)
            return fail(Msg::ReservedArgument);
        if (!iterations || !parameters || (n > 0 && (!source || !target)))
            return fail(Msg::NullArgument);
        double p[7];
        int used = 0;
        bool converged = false;
        if (!estimateHelmert(source, target, nullptr, n, maxIterations, p, used, converged))
            return 0;
        *iterations = static_cast<int16_t>(used);
        std::copy(p, p + 7, parameters);
        return succeed();
    });
}

int gettransresiduals(const double* source, const double* target, double* residuals, uint32_t n,
                      int16_t kind, const double parameters[7])
{
    return guarded([&]() -> int {
        if (kind != 1)
            return fail(Msg::TransformKind, {num(static_cast<long long>(kind))});
        if (!parameters || (n > 0 && (!source || !target || !residuals)))
            return fail(Msg::NullArgument);
        if (!allFinite(parameters, 7) || !allFinite(source, 3 * std::size_t(n)) ||
            !allFinite(target, 3 * std::size_t(n)))
            return fail(Msg::NotFinite);
        const Helmert h = Helmert::fromParameters(parameters);
        for (std::size_t i = 0; i < n; ++i) {
            double moved[3];
            h.apply(source + 3 * i, moved);
            for (int k = 0; k < 3; ++k)
                residuals[3 * i + k] = target[3 * i + k] - moved[k];
        }
        return succeed();
    });
}

} // namespace terrakit
