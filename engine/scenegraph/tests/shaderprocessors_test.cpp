// The effect processors against hand-computed matrices: billboard, cartoon
// ramp matrix, planar shadow, projective texture and the texture movie.
#include "render_fixture.h"

#include <cmath>

namespace sgtest {
namespace {

using Qel::Gfx::zuImage;
using Qel::Math::zuVec4f;

// A matrix that only moves. The offset sits in row 3, because points are multiplied as row vectors
// from the left; the rows expected below are written the same way.
zuMatrix44f translation(float x, float y, float z)
{
    zuMatrix44f m = zuMatrix44f::identity();
    m.setTranslation(x, y, z);
    return m;
}

// Compares one row within 0.00001 per component and names the row and column that differ, which a
// comparison of whole matrices would not.
void expectRow(const zuMatrix44f& m, int row, zuVec4f expected)
{
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(m[row][c], expected[c], 1e-5f) << "row " << row << " column " << c;
}

// Returns the point before the division by w. With a projecting matrix the caller has to divide x,
// y and z by w itself.
zuVec4f apply(const zuMatrix44f& m, zuVec4f p) { return m.transform(p); }

struct Processors : TraversalFixture {
    zuSmartPointer<zuSimpleShader> shader;
    void SetUp() override
    {
        TraversalFixture::SetUp();
        shader = make<zuSimpleShader>();
        // One pass with the same list pushed and popped. The number of passes matters to some
        // processors: the cartoon ramp below chooses its image format by it.
        auto list = make<zuAttrList>();
        shader->getShaderData()->appendPass(list, list, nullptr);
        t->reset();
    }
    // An image of one byte per pixel (format L_8), 2 x 1.
    zuSmartPointer<zuTextureAttr> rampTexture()
    {
        auto image = make<zuImage>();
        const unsigned char bytes[] = {10, 200};
        image->loadBuffer(Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_L_8, 2, 1, bytes, 1);
        auto texture = make<zuTextureAttr>();
        texture->setImage(image, 0);
        // Mipmapping and a tag other than 0 are set so that the cartoon test can see configure()
        // clear both.
        texture->setMipmapped(true);
        texture->setMipmapTag(1);
        return texture;
    }
};

// ---- billboard -------------------------------------------------------------------------------

TEST_F(Processors, BillboardWithTheEyeStraightAboveKeepsTheAxes)
{
    auto p = make<zuBillboardProcessor>();
    p->setMode(zuBillboardProcessor::ABOUT_UP);
    zuMatrix44f out;
    // The direction to the eye is parallel to the up axis, so nothing horizontal is left to turn
    // towards and normalising it would divide by zero. The expected answer is the unrotated node.
    p->computeTransform(out, zuMatrix44f::identity(), translation(0, 5, 0));
    expectRow(out, 0, {1, 0, 0, 0});
    expectRow(out, 1, {0, 1, 0, 0});
    expectRow(out, 2, {0, 0, 1, 0});
    expectRow(out, 3, {0, 0, 0, 1});
}

TEST_F(Processors, BillboardTurnsAboutUpTowardsTheEye)
{
    // Eye at (0, 0, 5); the node sits at (2, 0, 0) in the world.
    auto mv = make<zuModelViewMatrixAttr>();
    auto p = make<zuBillboardProcessor>();
    p->setMode(zuBillboardProcessor::ABOUT_UP);
    p->setModelViewMatrix(mv);
    // The view matrix is the inverse of the eye's placement, so an eye at z = 5 gives -5. The
    // pushed matrix combines the node at x = 2 with that view, hence (2, 0, -5).
    t->setViewMatrix(translation(0, 0, -5));
    t->pushMatrix(translation(2, 0, -5));
    p->update(shader, t);
    // From node to eye is (0, 0, 5) - (2, 0, 0) = (-2, 0, 5), of length sqrt(29). Scaled to length
    // 1 it becomes the z axis in row 2. Up crossed with it gives (5, 0, 2) for row 0, and the
    // position in row 3 stays as it was.
    const float k = 1.f / std::sqrt(29.f);
    const zuMatrix44f& m = mv->getMatrix();
    expectRow(m, 0, {5 * k, 0, 2 * k, 0});
    expectRow(m, 1, {0, 1, 0, 0});
    expectRow(m, 2, {-2 * k, 0, 5 * k, 0});
    expectRow(m, 3, {2, 0, -5, 1});
}

TEST_F(Processors, BillboardAboutThePointKeepsTheEyesUpInItsPlane)
{
    // The eye at (0, 0, 5) rolled 90 degrees: its up is world -x.
    zuMatrix44f eye;
    eye.makeRotation(90.f, zuVec3f(0, 0, 1));
    eye.setTranslation(0, 0, 5);
    auto p = make<zuBillboardProcessor>();
    p->setMode(zuBillboardProcessor::ABOUT_POINT_EYE_UP);
    zuMatrix44f out;
    p->computeTransform(out, zuMatrix44f::identity(), eye);
    // The expected up is computed with the eye's own matrix and not typed in, so it follows the
    // rotation convention of the library. The node is at the origin, so its z axis points at the
    // eye along +z.
    const zuVec3f eyeUp = zuVec3f(0, 1, 0).transformVector(eye);
    expectRow(out, 1, {eyeUp.x, eyeUp.y, eyeUp.z, 0});
    expectRow(out, 2, {0, 0, 1, 0});
}

// ---- cartoon --------------------------------------------------------------------------------

TEST_F(Processors, CartoonRampMatrixFromLightAndEye)
{
    auto matrix = make<zuTextureMatrixAttr>();
    auto p = make<zuCartoonShaderProcessor>();
    p->setCartoonTextureMatrix(matrix);
    p->setCartoonTexture(rampTexture());
    ASSERT_TRUE(p->configure(shader, nullptr));
    // Light travelling along -z, seen through a view turned 90 degrees about y.
    p->setLightDirection(zuVec3f(0, 0, -1));
    zuMatrix44f view;
    view.makeRotation(90.f, zuVec3f(0, 1, 0));
    t->setViewMatrix(view);
    p->update(shader, t);
    // The light is given in world space but the ramp is looked up in eye space, so the expectation
    // first turns the direction by the view. With 90 degrees about y it ends up along the x axis.
    const zuVec3f l = zuVec3f(0, 0, -1).transformVector(view);
    const zuMatrix44f& m = matrix->getMatrix();
    // For a normal n the first coordinate is 0.5 - 0.5 * (n.x * l.x + n.y * l.y) + 0.5 * n.z *
    // l.z. With l along x, a normal facing the light (n = -l) gives 1 and one facing away (n = l)
    // gives 0, the two ends of the ramp.
    expectRow(m, 0, {-0.5f * l.x, 0, 0, 0});
    expectRow(m, 1, {-0.5f * l.y, 0, 0, 0});
    expectRow(m, 2, {0.5f * l.z, -1, 0, 0});
    expectRow(m, 3, {0.5f, 0, 0, 1});
}

TEST_F(Processors, CartoonConvertsACopyOfTheRampAndNeedsItsMatrix)
{
    auto texture = rampTexture();
    // A reference of its own keeps the first image alive after the texture has been given the
    // converted copy, so it can be checked that it was left alone.
    zuSmartPointer<zuImage> original(texture->getImage(0));
    auto p = make<zuCartoonShaderProcessor>();
    p->setCartoonTexture(texture);
    EXPECT_FALSE(p->configure(shader, nullptr)); // no texture matrix
    p->setCartoonTextureMatrix(make<zuTextureMatrixAttr>());
    ASSERT_TRUE(p->configure(shader, nullptr));
    // One pass: format 0 (L_8); the caller's image is untouched.
    EXPECT_NE(texture->getImage(0), original.get());
    EXPECT_EQ(original->getFormat(), Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_L_8);
    EXPECT_EQ(texture->getImage(0)->getFormat(), Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_L_8);
    EXPECT_FALSE(texture->getMipmapped());
    EXPECT_EQ(texture->getMipmapTag(), 0);
    // Two passes: format 1 (A_8), again from a copy.
    auto list = make<zuAttrList>();
    // A second pass is all that changes before the next configure(), so the different format comes
    // from the number of passes alone.
    shader->getShaderData()->appendPass(list, list, nullptr);
    ASSERT_TRUE(p->configure(shader, nullptr));
    EXPECT_EQ(texture->getImage(0)->getFormat(), Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_A_8);
    EXPECT_EQ(original->getFormat(), Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_L_8);
    // An image of more than one byte per pixel is refused.
    auto rgb = make<zuImage>();
    // Three bytes for the one pixel. The matrix is already set from above, so the image is the
    // only reason left for configure() to fail.
    const unsigned char bytes[] = {1, 2, 3};
    rgb->loadBuffer(Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGB_888_24, 1, 1, bytes, 1);
    texture->setImage(rgb, 0);
    EXPECT_FALSE(p->configure(shader, nullptr));
}

// ---- planar shadow --------------------------------------------------------------------------

TEST_F(Processors, PlanarShadowOfADownwardLightFlattensOntoTheGround)
{
    auto mv = make<zuModelViewMatrixAttr>();
    auto p = make<zuPlanarShadowProcessor>();
    // Either of the two attributes is enough: configure() fails with none and succeeds once the
    // model view matrix is set, without a projection matrix.
    EXPECT_FALSE(p->configure(shader, nullptr)); // neither attribute
    p->setModelViewMatrix(mv);
    ASSERT_TRUE(p->configure(shader, nullptr));
    p->setPerspective(false);
    p->setLightDirection(zuVec3f(0, -1, 0));
    // The plane y = 0 with its normal pointing up. Under a light straight down, x and z must stay
    // and y must become 0.
    p->setShadowPlane(zuVec4f(0, 1, 0, 0));
    p->update(shader, t);
    // The last point lies below the plane at y = -3 and still lands on it, because the matrix
    // projects along the whole line of the light and not only downwards.
    for (zuVec3f point : {zuVec3f(1, 2, 3), zuVec3f(-4, 7, 0.5f), zuVec3f(0, -3, 2)}) {
        zuVec4f q = apply(mv->getMatrix(), zuVec4f(point.x, point.y, point.z, 1));
        EXPECT_NEAR(q.x / q.w, point.x, 1e-5f);
        EXPECT_NEAR(q.y / q.w, 0.f, 1e-5f);
        EXPECT_NEAR(q.z / q.w, point.z, 1e-5f);
    }
}

TEST_F(Processors, PlanarShadowFromAPointLightProjectsAlongTheRays)
{
    // Light at (0, 4, 0): the point (1, 2, 0) lands at (2, 0, 0).
    auto mv = make<zuModelViewMatrixAttr>();
    auto projection = make<zuProjectionMatrixAttr>();
    auto p = make<zuPlanarShadowProcessor>();
    p->setModelViewMatrix(mv);
    p->setProjectionMatrix(projection);
    // Perspective and plane are left at their defaults here. The ray from (0, 4, 0) through (1, 2,
    // 0) falls 2 for each step of 1 in x, so it meets y = 0 at x = 2.
    p->setLightPosition(zuVec3f(0, 4, 0));
    p->update(shader, t);
    zuVec4f q = apply(mv->getMatrix(), zuVec4f(1, 2, 0, 1));
    EXPECT_NEAR(q.x / q.w, 2.f, 1e-5f);
    EXPECT_NEAR(q.y / q.w, 0.f, 1e-5f);
    // The projection attribute gets S x projection in force (identity here).
    EXPECT_TRUE(projection->getMatrix().equals(mv->getMatrix(), 1e-5f));
}

// ---- projective texture ---------------------------------------------------------------------

TEST_F(Processors, ProjectiveTextureMapsTheConeOntoTheTexture)
{
    auto matrix = make<zuTextureMatrixAttr>();
    auto p = make<zuProjectiveTextureProcessor>();
    p->setTextureMatrix(matrix);
    // The texture matrix alone is not enough: configure() also needs the light map.
    EXPECT_FALSE(p->configure(shader, nullptr)); // no light map
    p->setLightMapTexture(rampTexture());
    ASSERT_TRUE(p->configure(shader, nullptr));
    // Projector at the origin looking down -z, 45 degrees half angle; the
    // eye space is flipped in z first, so the points are given with +z.
    p->setLightPosition(zuVec3f(0, 0, 0));
    p->setLightDirection(zuVec3f(0, 0, -1));
    p->setUpVector(zuVec3f(0, 1, 0));
    p->update(shader, t);
    struct Case {
        zuVec3f eye;
        float s, t;
    };
    // At 45 degrees the cone is as wide as it is deep, so s = 0.5 + 0.5 * x / z and t = 0.5 - 0.5
    // * y / z. The point (-2.5, 0, 5) gives s = 0.5 - 0.25 = 0.25, and (0, 5, 5) gives t = 0,
    // because t runs down the image.
    const Case cases[] = {{{0, 0, 5}, 0.5f, 0.5f},
                          {{5, 0, 5}, 1.f, 0.5f},
                          {{0, 5, 5}, 0.5f, 0.f},
                          {{-2.5f, 0, 5}, 0.25f, 0.5f}};
    for (const Case& c : cases) {
        zuVec4f q = apply(matrix->getMatrix(), zuVec4f(c.eye.x, c.eye.y, c.eye.z, 1));
        EXPECT_NEAR(q.x / q.w, c.s, 1e-5f) << c.eye.x << ',' << c.eye.y;
        EXPECT_NEAR(q.y / q.w, c.t, 1e-5f) << c.eye.x << ',' << c.eye.y;
    }
}

// ---- texture movie --------------------------------------------------------------------------

struct Movie : Processors {
    zuSmartPointer<zuTextureTransformMovieProcessor> p;
    zuSmartPointer<zuTextureMatrixAttr> current, next;
    zuSmartPointer<zuVectorConstantAttr> blend;
    void SetUp() override
    {
        Processors::SetUp();
        p = make<zuTextureTransformMovieProcessor>();
        current = make<zuTextureMatrixAttr>();
        next = make<zuTextureMatrixAttr>();
        blend = make<zuVectorConstantAttr>();
        p->setCurrentTextureMatrix(current);
        p->setNextTextureMatrix(next);
        p->setBlendFactor(blend);
        p->setInterpolateFrames(true);
        // Four columns, two rows and 8 cells in use. At 2 frames per second a cell lasts 0.5 s and
        // a full cycle 4 s; the times in the tests below are built on these numbers.
        p->setCellCounts(4, 2, 8);
        p->setFramesPerSecond(2.f);
        ASSERT_TRUE(p->configure(shader, nullptr));
    }
    // Plays one frame at an absolute time. The processor carries its animation from one update to
    // the next, so the order and spacing of the calls matter, and the first one only sets the
    // starting point.
    void updateAt(int64_t ns)
    {
        t->setTime(ns);
        t->reset();
        p->update(shader, t);
    }
};

TEST_F(Movie, CellsMapToTheSheetTopRowFirst)
{
    zuMatrix44f m = zuMatrix44f::identity();
    // Cell 5 is 1 * 4 + 1, so column 1 of the second row: x = 1 * 0.25 and y = 0, the bottom half.
    // Cell 1 is in the same column of the top row, where y is 0.5.
    p->computeTextureTransform(5, &m);
    EXPECT_TRUE(m.getTranslation().equals(zuVec3f(0.25f, 0, 0), 1e-6f));
    p->computeTextureTransform(1, &m);
    EXPECT_TRUE(m.getTranslation().equals(zuVec3f(0.25f, 0.5f, 0), 1e-6f));
    // The scale of one cell.
    EXPECT_NEAR(current->getMatrix()[0][0], 0.25f, 1e-6f);
    EXPECT_NEAR(current->getMatrix()[1][1], 0.5f, 1e-6f);
}

TEST_F(Movie, ShowsCellOneAfterThreeQuartersOfASecondAndWraps)
{
    const int64_t start = 1'000'000'000;
    updateAt(start); // the first update does not advance
    EXPECT_TRUE(current->getMatrix().getTranslation().equals(zuVec3f(0, 0.5f, 0), 1e-6f));
    // 0.75 s at 0.5 s per cell is 1.5 cells: cell 1 is shown, cell 2 comes next and the blend is
    // about half.
    updateAt(start + 750'000'000);
    EXPECT_TRUE(current->getMatrix().getTranslation().equals(zuVec3f(0.25f, 0.5f, 0), 1e-6f));
    EXPECT_TRUE(next->getMatrix().getTranslation().equals(zuVec3f(0.5f, 0.5f, 0), 1e-6f));
    const float b = blend->getValue().x;
    // Time moves in whole steps of 262144 ns. 750000000 ns holds 2861 of them, or 749993984 ns,
    // which gives a blend of about 0.49999 and not exactly 0.5.
    EXPECT_LT(b, 0.5f);
    EXPECT_GT(b, 0.4999f);
    EXPECT_EQ(blend->getValue().w, 1.f);
    // 4.25 s after the start is one cycle of 4 s and a further 0.25 s, which lies within cell 0.
    updateAt(start + 750'000'000 + 3'500'000'000);
    EXPECT_TRUE(current->getMatrix().getTranslation().equals(zuVec3f(0, 0.5f, 0), 1e-6f)); // cell 0 again
}

TEST_F(Movie, RemaindersBelowOneStepCarrySoManyShortFramesDoNotStall)
{
    // 100 updates 100000 ns apart (each below one step of 262144 ns) make
    // 10 ms together: 38 whole steps, not 0.
    const int64_t start = 1'000'000'000;
    updateAt(start);
    for (int i = 1; i <= 100; ++i) updateAt(start + int64_t(i) * 100'000);
    int cell = -1, nextCell = -1;
    float b = 0;
    // Asks for the time of the last update, so the answer reflects what the 100 short updates
    // added up to. 10000000 / 262144 is 38.1, hence 38 steps or about 0.00996 s, a blend of about
    // 0.02.
    p->getAnimationCells(start + 10'000'000, &cell, &nextCell, &b);
    EXPECT_EQ(cell, 0);
    EXPECT_NEAR(b, 38 * 0.000262144 / 0.5, 1e-4);
}

TEST_F(Movie, ZeroRateOrNoCellsNeverAdvance)
{
    // The plus sign turns each lambda into a plain function pointer. Both then have the same type,
    // which the braced list in the loop needs.
    for (auto setUp : {+[](zuTextureTransformMovieProcessor* m) { m->setFramesPerSecond(0.f); },
                       +[](zuTextureTransformMovieProcessor* m) { m->setCellCounts(4, 2, 0); }}) {
        setUp(p);
        ASSERT_TRUE(p->configure(shader, nullptr));
        for (int64_t ns : {1'000'000'000LL, 1'700'000'000LL, 9'000'000'000LL}) {
            // The results start at -1, so a call that left them unwritten would not pass for the
            // expected 0.
            int cell = -1, nextCell = -1;
            float b = -1;
            p->getAnimationCells(ns, &cell, &nextCell, &b);
            EXPECT_EQ(cell, 0);
            EXPECT_EQ(b, 0.f);
            EXPECT_TRUE(std::isfinite(b));
        }
        // Restores both settings, so the second round has a valid rate and differs from SetUp only
        // in its cell count of 0.
        p->setCellCounts(4, 2, 8);
        p->setFramesPerSecond(2.f);
    }
}

TEST_F(Movie, RunningBackwardsSelectsThePreviousCell)
{
    const int64_t start = 1'000'000'000;
    updateAt(start);
    int cell = -1, nextCell = -1;
    float b = 0;
    // 0.2 s before the start is 0.4 of a cell backwards, so cell 0 is still shown. The neighbour
    // in that direction is -1, which wraps round to 7, the last of the 8 cells.
    p->getAnimationCells(start - 200'000'000, &cell, &nextCell, &b);
    EXPECT_EQ(cell, 0);
    EXPECT_EQ(nextCell, 7);
}

} // namespace
} // namespace sgtest
