// The steps of zuSlerpEstimate in every lane of a vector register, written
// once for every lane width. slerpestimate.h includes this file once per
// width, each time inside a namespace of its own that names the width's
// operations `Lane` (FourLanes or EightLanes), and for eight lanes inside a
// region built for AVX: a function passing 256-bit vectors must itself be
// built for AVX, which a template's instantiation cannot choose by its
// arguments. Hence no include guard, and no includes of its own.
//
// Each lane takes the one-at-a-time form's steps in its order (separate
// multiplications and additions), so each result has its bits.

using Vector = Lane::Vector;
using Quads = Lane::Quads;

[[gnu::always_inline]] inline Vector select(Vector mask, Vector yes, Vector no)
{
    return Lane::bitOr(Lane::bitAnd(mask, yes), Lane::bitAndNot(mask, no));
}

[[gnu::always_inline]] inline Quads select(Vector mask, const Quads& yes, const Quads& no)
{
    return {select(mask, yes.x, no.x), select(mask, yes.y, no.y), select(mask, yes.z, no.z),
            select(mask, yes.w, no.w)};
}

// dot() in every lane, with its order of additions.
[[gnu::always_inline]] inline Vector dot(const Quads& a, const Quads& b)
{
    return Lane::add(Lane::add(Lane::add(Lane::mul(a.x, b.x), Lane::mul(a.y, b.y)), Lane::mul(a.z, b.z)),
                     Lane::mul(a.w, b.w));
}

// One two-term step of sineRatio's series: (1 + c_i) + c_i c_j r.
[[gnu::always_inline]] inline Vector seriesStep(int i, Vector t2, Vector d, Vector r)
{
    const Vector ci = Lane::mul(Lane::sub(Lane::mul(Lane::all(kSeriesU[i]), t2), Lane::all(kSeriesV[i])), d);
    const Vector cj =
        Lane::mul(Lane::sub(Lane::mul(Lane::all(kSeriesU[i + 1]), t2), Lane::all(kSeriesV[i + 1])), d);
    return Lane::add(Lane::add(Lane::all(1.0f), ci), Lane::mul(Lane::mul(ci, cj), r));
}

// sineRatio(t, c) in every lane: the whole series, whose close terms start
// again from 1 in the lanes of close rotations, which take those only.
[[gnu::always_inline]] inline Vector sineRatio(Vector t, Vector c)
{
    const Vector one = Lane::all(1.0f);
    const Vector d = Lane::sub(c, one);
    const Vector t2 = Lane::mul(t, t);
    Vector r = one;
    for (int i = kSeriesTerms - 2; i >= 0; i -= 2) {
        if (i + 2 == kCloseSeriesTerms) r = select(Lane::notLess(c, Lane::all(kCloseCosine)), one, r);
        r = seriesStep(i, t2, d, r);
    }
    return Lane::mul(t, r);
}

// zuSlerpEstimate in every lane.
[[gnu::always_inline]] inline Quads slerpEstimate(Vector t, Quads from, Quads to)
{
    Vector c = dot(from, to);
    const Vector flip = Lane::bitAnd(Lane::less(c, Lane::all(0.0f)), Lane::all(-0.0f));
    to = {Lane::bitXor(to.x, flip), Lane::bitXor(to.y, flip), Lane::bitXor(to.z, flip),
          Lane::bitXor(to.w, flip)};
    c = Lane::bitXor(c, flip);
    // Wide arcs: the half that holds t.
    Quads m{Lane::add(from.x, to.x), Lane::add(from.y, to.y), Lane::add(from.z, to.z),
            Lane::add(from.w, to.w)};
    const Vector length = Lane::sqrt(dot(m, m));
    const Vector halved = Lane::bitAnd(Lane::less(c, Lane::all(kHalvedBelowCosine)),
                                       Lane::greater(length, Lane::all(kShortestMidpoint)));
    if (Lane::any(halved)) {
        const Vector inverse = Lane::div(Lane::all(1.0f), length);
        m = {Lane::mul(m.x, inverse), Lane::mul(m.y, inverse), Lane::mul(m.z, inverse),
             Lane::mul(m.w, inverse)};
        const Vector low = Lane::less(t, Lane::all(0.5f));
        const Vector twice = Lane::mul(Lane::all(2.0f), t);
        from = select(Lane::bitAndNot(low, halved), m, from);
        to = select(Lane::bitAnd(low, halved), m, to);
        t = select(halved, select(low, twice, Lane::sub(twice, Lane::all(1.0f))), t);
        c = select(halved, dot(from, to), c);
    }
    const Vector ka = sineRatio(Lane::sub(Lane::all(1.0f), t), c);
    const Vector kb = sineRatio(t, c);
    return {Lane::add(Lane::mul(ka, from.x), Lane::mul(kb, to.x)),
            Lane::add(Lane::mul(ka, from.y), Lane::mul(kb, to.y)),
            Lane::add(Lane::mul(ka, from.z), Lane::mul(kb, to.z)),
            Lane::add(Lane::mul(ka, from.w), Lane::mul(kb, to.w))};
}

// The first `used` tasks of a group (1 to Lane::kCount) in one pass; the
// lanes left over repeat the first task and their results are dropped.
[[gnu::always_inline]] inline void runGroup(const zuSlerpTask* group, size_t used)
{
    static_assert(sizeof(Qel::Math::zuQuaternionf) == 4 * sizeof(float),
                  "a quaternion is four packed floats");
    constexpr size_t kLanes = Lane::kCount;
    Qel::Math::zuQuaternionf spare[kLanes];
    const Qel::Math::zuQuaternionf *from[kLanes], *to[kLanes];
    Qel::Math::zuQuaternionf* out[kLanes];
    float t[kLanes];
    for (size_t k = 0; k < kLanes; ++k) {
        const zuSlerpTask& task = group[k < used ? k : 0];
        from[k] = &task.from;
        to[k] = &task.to;
        t[k] = task.t;
        out[k] = k < used ? task.out : spare + k;
    }
    Lane::store(slerpEstimate(Lane::gather(t), Lane::load(from), Lane::load(to)), out);
}

// The tasks in whole groups of Lane::kCount; answers how many were run.
inline size_t runWholeGroups(const zuSlerpTask* tasks, size_t count)
{
    size_t i = 0;
    for (; i + Lane::kCount <= count; i += Lane::kCount) runGroup(tasks + i, Lane::kCount);
    return i;
}

// zuSlerpEstimateBatch Lane::kCount tasks at a time.
inline void runLanes(const zuSlerpTask* tasks, size_t count)
{
    const size_t done = runWholeGroups(tasks, count);
    if (done < count) runGroup(tasks + done, count - done);
}
