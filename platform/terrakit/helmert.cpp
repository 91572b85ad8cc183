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

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <utility>

namespace terrakit {
namespace detail {
namespace {

using Vec3 = Eigen::Vector3d;
using Vec7 = Eigen::Matrix<double, 7, 1>;
using Mat3 = Eigen::Matrix3d;
using Mat7 = Eigen::Matrix<double, 7, 7>;

// An update is converged when it moves no point by more than this [m].
constexpr double kConvergence = 1e-7;
// Smallest accepted ratio of the smallest to the largest LDL^T pivot of the
// scaled normal equations; below it the points do not fix all parameters.
constexpr double kRankRatio = 1e-12;

inline Vec3 point(const double* block, uint32_t i)
{
    return Vec3(block[3 * std::size_t(i)], block[3 * std::size_t(i) + 1],
                block[3 * std::size_t(i) + 2]);
}

// N = P^T L D L^T P for a symmetric 7x7 matrix: L unit lower triangular,
// D diagonal, P the row and column exchanges of diagonal pivoting (step k
// takes the largest of the diagonal entries not yet used). Written out for
// the fixed size: the general solver's set-up would cost more than the
// factorisation itself.
class Ldlt7 {
public:
    explicit Ldlt7(const Mat7& n)
    {
        for (int i = 0; i < 7; ++i)
            for (int j = 0; j < 7; ++j)
                a_[i][j] = n(i, j);
        for (int k = 0; k < 7; ++k) {
            // Pivot: the largest remaining diagonal entry, the first of
            // equal ones. The entries beyond k are still the matrix's own
            // (this is the left-looking form: column k is finished at step
            // k only).
            int p = k;
            for (int j = k + 1; j < 7; ++j)
                if (std::fabs(a_[j][j]) > std::fabs(a_[p][p]))
                    p = j;
            swap_[k] = p;
            if (p != k) {
                for (int j = 0; j < 7; ++j)
                    std::swap(a_[k][j], a_[p][j]);
                for (int i = 0; i < 7; ++i)
                    std::swap(a_[i][k], a_[i][p]);
            }
            double dl[7];
            for (int q = 0; q < k; ++q)
                dl[q] = d_[q] * a_[k][q];
            double akk = a_[k][k];
            for (int q = 0; q < k; ++q)
                akk -= a_[k][q] * dl[q];
            d_[k] = akk;
            for (int i = k + 1; i < 7; ++i) {
                double aik = a_[i][k];
                for (int q = 0; q < k; ++q)
                    aik -= a_[i][q] * dl[q];
                a_[i][k] = akk != 0.0 ? aik / akk : aik;
            }
        }
    }

    // Every pivot is finite and none is smaller in size than ratio times
    // the largest.
    bool fullRank(double ratio) const
    {
        double smallest = std::fabs(d_[0]), largest = smallest;
        for (double v : d_) {
            if (!std::isfinite(v))
                return false;
            smallest = std::min(smallest, std::fabs(v));
            largest = std::max(largest, std::fabs(v));
        }
        return smallest > ratio * largest;
    }

    // x with N x = g (for a matrix of full rank).
    Vec7 solve(const Vec7& g) const
    {
        double x[7];
        for (int i = 0; i < 7; ++i)
            x[i] = g(i);
        for (int k = 0; k < 7; ++k)
            std::swap(x[k], x[swap_[k]]);
        for (int i = 1; i < 7; ++i)
            for (int q = 0; q < i; ++q)
                x[i] -= a_[i][q] * x[q];
        for (int i = 0; i < 7; ++i)
            x[i] /= d_[i];
        for (int i = 5; i >= 0; --i)
            for (int q = i + 1; q < 7; ++q)
                x[i] -= a_[q][i] * x[q];
        for (int k = 6; k >= 0; --k)
            std::swap(x[k], x[swap_[k]]);
        Vec7 out;
        for (int i = 0; i < 7; ++i)
            out(i) = x[i];
        return out;
    }

private:
    double a_[7][7]; // L below the diagonal
    double d_[7] = {};
    int swap_[7] = {}; // step k exchanged rows and columns k and swap_[k]
};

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

    // The first step: the normal equations at zero from sums over the
    // points. With J = [I, -k [x]x, x / L] (k = 1 / L) they read
    //   N = [[m I, -k [Sx]x, Sx / L], [k [Sx]x, k^2 (tr(Sxx) I - Sxx), 0],
    //        [Sx^T / L, 0, tr(Sxx) / L^2]],
    // g = [S r, k S(x x r), S(x . r) / L] with r = y - x, where Sx, Sxx are
    // the sums of x and x x^T ([x]x v = x x v; the rotation and scale
    // columns are orthogonal point by point).
    // The same loop gives L (the RMS radius) and the largest radius.
    Vec3 sx = Vec3::Zero(), gt = Vec3::Zero(), gomega = Vec3::Zero();
    Mat3 sxx = Mat3::Zero();
    double gs = 0.0, sumR2 = 0.0, maxR2 = 0.0;
    for (uint32_t j = 0; j < m; ++j) {
        const Vec3 x = point(source, index(j)) - cs;
        const Vec3 r = (point(target, index(j)) - ct) - x;
        const double r2 = x.squaredNorm();
        sumR2 += r2;
        maxR2 = std::max(maxR2, r2);
        sx += x;
        sxx.noalias() += x * x.transpose();
        gt += r;
        gomega += x.cross(r);
        gs += x.dot(r);
    }
    const double scale = std::sqrt(sumR2 / double(m));
    if (!(scale > 0.0))
        return fail(Msg::RankDeficient);
    const double maxR = std::sqrt(maxR2);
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
    if (!n.allFinite())
        return fail(Msg::RankDeficient);
    const Ldlt7 ldlt(n);
    if (!ldlt.fullRank(kRankRatio))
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
