// The effect processors of simple shaders.
#include <zusg/zuAttrSet.h>
#include <zusg/zuSelectors.h>
#include <zusg/zuSgEnums.h>
#include <zusg/zuShaderProcessors.h>

#include <cmath>

namespace Qel::Sg {

using Qel::Core::zuAdopt;
using Qel::Core::zuMetaField;

using Qel::Gfx::zuImage;

namespace {

// Pi / 180. The cone angle of the projective texture is held in degrees, while its projection is
// built from radians.
constexpr float kDegreesToRadians = 0.017453292f;
// Elapsed time counts in whole steps of 2^18 ns.
constexpr int64_t kTimeStep = 262144;
// The same step in seconds, 262144 / 10^9. It must change together with kTimeStep, or the movie
// runs at the wrong speed.
constexpr double kSecondsPerStep = 0.000262144;

// Lets callers use a matrix that may be absent: null counts as no transform. The fallback is
// static, so a reference to it outlives the call.
const zuMatrix44f& orIdentity(const zuMatrix44f* m)
{
    static const zuMatrix44f identity = zuMatrix44f::identity();
    return m ? *m : identity;
}

// Mip-maps off (the pair of setters every effect texture receives with 0),
// then image 0 (one byte per pixel) converted as a copy to `format`; the
// texture shows the copy, the caller's image is left as it is.
bool prepareEffectTexture(zuTextureAttr* texture, int format, zuSmartPointer<zuImage>& converted)
{
    // Both setters run before the image is looked at, so mip-maps are off even when the result is
    // false.
    texture->setMipmapped(false);
    texture->setMipmapTag(0);
    zuImage* image = texture->getImage(0);
    if (!image || image->getBytesPerPixel() != 1) return false;
    // A texture that already shows our own copy in the wanted format is done, so configuring again
    // makes no further copy. If the format has changed, say because the pass count went from 1 to
    // 2, the code below goes on from that copy.
    if (image == converted.get() && image->getFormat() == format) return true;
    if (!image->canConvert(Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_A_8)) return false;
    // copy() hands over a reference, which zuAdopt takes without adding another. The texture and
    // `converted` are changed after the conversion has succeeded; a failure leaves both with the
    // image they had.
    zuSmartPointer<zuImage> copy = zuAdopt(image->copy());
    if (!copy || !copy->convert(format)) return false;
    converted = copy;
    texture->setImage(copy, 0);
    texture->touch();
    return true;
}

} // namespace

// ---- billboard ------------------------------------------------------------------------------

zuMetaEnum* zuBillboardProcessor::getBillboardModeMetaEnum()
{
    return zuGetSgMetaEnum(zuSgEnum::BillboardProcessorMode);
}

void zuBillboardProcessor::computeTransform(zuMatrix44f& out, const zuMatrix44f& world,
                                            const zuMatrix44f& inverseView) const
{
    zuComputeBillboardMatrix(out, world, inverseView, _mode, _axis, _origin);
}

// Takes the view out of the model-view matrix to get the world matrix, lets computeTransform turn
// that towards the viewer, then puts the view back. Matrices act on row vectors here: model-view =
// world x view, so world = model-view x inverse view. With nothing on the stack the world stays
// the identity.
void zuBillboardProcessor::update(zuSimpleShader*, zuCommonTraversal* traversal)
{
    if (!_modelViewMatrix) return;
    zuMatrix44f world = zuMatrix44f::identity();
    if (zuModelViewMatrixAttr* top = traversal->getTopModelViewAttr())
        world.multiply(top->getMatrix(), traversal->getInverseViewMatrix());
    zuMatrix44f billboard;
    computeTransform(billboard, world, traversal->getInverseViewMatrix());
    _modelViewMatrix->getMatrix().multiply(billboard, traversal->getViewMatrix());
}

// ---- cartoon --------------------------------------------------------------------------------

bool zuCartoonShaderProcessor::configure(zuSimpleShader* shader, zuCapabilityManager*)
{
    // The light is looked up here and kept. update() reads its direction anew, so a turning light
    // is followed, but a different light is picked up at the next configure.
    _light = zuLightStateSet::findFirstActiveLight(shader);
    if (!_cartoonTexture) return false;
    const int passes = shader->getShaderData() ? shader->getShaderData()->getPassCount() : 0;
    // Exactly one pass selects L_8. Any other count, including 0 when there is no shader data,
    // selects A_8.
    const int format =
        passes == 1 ? Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_L_8 : Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_A_8;
    if (!prepareEffectTexture(_cartoonTexture, format, _convertedImage)) return false;
    return _cartoonTextureMatrix != nullptr;
}

// Builds a texture matrix that turns a normal into a lookup: the first coordinate says how far it
// faces the light, the second how far it faces the viewer. Without a light the direction held in
// the field is used.
void zuCartoonShaderProcessor::update(zuSimpleShader* shader, zuCommonTraversal* traversal)
{
    if (_light) _lightDirection = _light->getDirection();
    if (!_cartoonTextureMatrix) return;
    const zuVec3f l = traversal->getViewMatrix().transformVector(_lightDirection);
    if (Qel::Math::zuVolume* bound = shader->getBound()) {
        zuVec3f e = orIdentity(traversal->getTopMatrix()).transformPoint(bound->getCenter());
        // The object's centre in eye space, negated, points from the object to the eye. One
        // direction serves the whole object. A centre exactly at the eye has no direction and
        // would divide by zero, so the previous one stays, as it does when there is no bound.
        if (e.length() > 0) _eyeDirection = e.normalized() * -1.f;
    }
    // Column 0 gives the first coordinate, column 1 the second; row 3 adds the constant 0.5 that
    // moves -1..1 to 0..1. The z signs suit normals whose z runs opposite to that of l. Example: l
    // = (0, 0, -1) makes m[2][0] = -0.5, so the input (0, 0, -1), which faces the light, gives 0.5
    // + 0.5 = 1, and (0, 0, 1) gives 0.
    zuMatrix44f m;
    m[0][0] = -0.5f * l.x;
    m[1][0] = -0.5f * l.y;
    m[2][0] = 0.5f * l.z;
    m[3][0] = 0.5f;
    m[0][1] = _eyeDirection.x;
    m[1][1] = _eyeDirection.y;
    m[2][1] = -_eyeDirection.z;
    m[3][3] = 1.f;
    _cartoonTextureMatrix->setMatrix(m);
}

// ---- planar shadow --------------------------------------------------------------------------

bool zuPlanarShadowProcessor::configure(zuSimpleShader* shader, zuCapabilityManager*)
{
    // One of the two matrices is enough, as update() can put the flattening into either.
    if (!_modelViewMatrix && !_projectionMatrix) return false;
    _light = zuLightStateSet::findFirstActiveLight(shader);
    return true;
}

// Flattens a row vector p onto the plane along the light: p x S = dot * p - (p . plane) * light.
// Example: plane (0, 1, 0, 0) and a point light at (0, 10, 0, 1) give dot = 10; p = (1, 2, 3, 1)
// becomes (10, 0, 30, 8), which after division by 8 is (1.25, 0, 3.75), on the plane. A point
// already on the plane is just scaled by dot.
zuMatrix44f zuPlanarShadowProcessor::shadowMatrix(const zuVec4f& plane, const zuVec4f& light)
{
    const float dot = plane.dot(light);
    zuMatrix44f s;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) s[i][j] = (i == j ? dot : 0.f) - plane[i] * light[j];
    return s;
}

void zuPlanarShadowProcessor::update(zuSimpleShader*, zuCommonTraversal* traversal)
{
    // With a light, its values overwrite the fields; without one, the fields as set describe the
    // light. Types other than kPoint are treated as directional.
    if (_light) {
        _isPerspective = _light->getType() == zuLightAttr::kPoint;
        _lightPosition = _light->getPosition();
        _lightDirection = _light->getDirection();
    }
    // A point light has w = 1. A directional one is a point at infinity, w = 0, lying against the
    // direction in which its light travels, hence the minus signs.
    const zuVec4f light = _isPerspective
                              ? zuVec4f(_lightPosition.x, _lightPosition.y, _lightPosition.z, 1.f)
                              : zuVec4f(-_lightDirection.x, -_lightDirection.y, -_lightDirection.z, 0.f);
    // Into eye space: inverse view x S x view.
    zuMatrix44f eye;
    eye.multiply(traversal->getInverseViewMatrix(), shadowMatrix(_shadowPlane, light));
    eye.postMultiply(traversal->getViewMatrix());
    // Row-vector order: the flattening comes after the model-view matrix but before the
    // projection, so it is the right-hand factor here and the left-hand factor below.
    if (_modelViewMatrix) _modelViewMatrix->getMatrix().multiply(orIdentity(traversal->getTopMatrix()), eye);
    if (_projectionMatrix)
        _projectionMatrix->getMatrix().multiply(eye, orIdentity(traversal->getTopProjection()));
}

// ---- projective texture ---------------------------------------------------------------------

bool zuProjectiveTextureProcessor::configure(zuSimpleShader* shader, zuCapabilityManager*)
{
    if (!_textureMatrix || !_lightMapTexture) return false;
    if (!prepareEffectTexture(_lightMapTexture, Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_A_8, _convertedImage))
        return false;
    // Finding no light is no failure: update() then projects from the position, direction and
    // angle held in the fields.
    _light = zuLightStateSet::findFirstActiveLight(shader);
    return true;
}

// Chains the steps that carry an eye-space position to a place in the light's texture: eye to
// world, world to light, light to clip, clip to texture. Each matrix is appended on the right, so
// the order of the calls is the order in which a point meets them.
void zuProjectiveTextureProcessor::update(zuSimpleShader*, zuCommonTraversal* traversal)
{
    if (!_textureMatrix) return;
    if (_light) {
        _lightPosition = _light->getPosition();
        _lightDirection = _light->getDirection();
        _cutOffAngle = _light->getCutoff();
    }
    zuMatrix44f lookAt;
    // If no look-at matrix can be made from the vectors, the identity keeps the product defined.
    if (lookAt.makeLookAtDirection(_lightPosition, _lightDirection, _upVector) != Qel::Core::kSuccess)
        lookAt.makeIdentity();
    // The cut-off is measured from the axis to the edge of the cone, so the full field of view is
    // twice that: the default 45 degrees gives 90, about 1.571 radians.
    const float fov = _cutOffAngle * 2.f * kDegreesToRadians;
    zuMatrix44f projection;
    projection.makePerspectiveProjectionRadians(fov, fov, 1.f, _zNear, _zFar);
    // Negates z before the inverse view is applied, for input positions whose z runs opposite to
    // that of the view matrix.
    zuMatrix44f flip = zuMatrix44f::identity();
    flip[2][2] = -1.f;
    // Maps x and y from -1..1 to 0..1 with y turned over, and makes the third output equal to w
    // for the divide. Example: clip x = 2, y = 2, w = 4 gives 3, 1, 4, so the texture is read at
    // (0.75, 0.25).
    zuMatrix44f bias;
    bias.makeScale(0.5f, -0.5f, 0.f);
    bias.setTranslation(0.5f, 0.5f, 1.f);
    zuMatrix44f m;
    m.multiply(flip, traversal->getInverseViewMatrix());
    m.postMultiply(lookAt);
    m.postMultiply(projection);
    m.postMultiply(bias);
    _textureMatrix->setMatrix(m);
}

// ---- texture movie --------------------------------------------------------------------------

void zuTextureTransformMovieProcessor::frameRateChanged(zuObject* object)
{
    auto* p = static_cast<zuTextureTransformMovieProcessor*>(object);
    p->_secondsPerFrame = p->_framesPerSecond > 0.f ? 1.f / p->_framesPerSecond : 0.f;
    p->_secondsPerCycle = p->_totalCellCount > 0 ? p->_secondsPerFrame * float(p->_totalCellCount) : 0.f;
    // Without cells there is nothing to advance through.
    if (p->_secondsPerCycle <= 0.f) p->_secondsPerFrame = 0.f;
}

void zuTextureTransformMovieProcessor::setFramesPerSecond(float fps)
{
    _framesPerSecond = fps;
    frameRateChanged(this);
}

// The durations follow at once, but the cell scale is worked out in configure(), so new column and
// row counts reach it there.
void zuTextureTransformMovieProcessor::setCellCounts(int x, int y, int total)
{
    _cellCountX = x;
    _cellCountY = y;
    _totalCellCount = total;
    frameRateChanged(this);
}

bool zuTextureTransformMovieProcessor::configure(zuSimpleShader*, zuCapabilityManager*)
{
    if (!_currentTextureMatrix) return false;
    frameRateChanged(this);
    // One cell's share of the texture: 4 columns and 2 rows give 0.25 and 0.5. The scale goes into
    // the matrices here, and update() then overwrites just their translation.
    _scaleX = _cellCountX > 0 ? 1.f / float(_cellCountX) : 1.f;
    _scaleY = _cellCountY > 0 ? 1.f / float(_cellCountY) : 1.f;
    zuMatrix44f scale;
    scale.makeScale(_scaleX, _scaleY, 1.f);
    _currentTextureMatrix->setMatrix(scale);
    if (_nextTextureMatrix) _nextTextureMatrix->setMatrix(scale);
    // Playback starts over at cell 0. A previous frame time of 0 marks that no frame has been seen
    // yet.
    _previousCycleTime = 0.f;
    _previousFrameTime = 0;
    _previousCell = 0;
    _previousBlendFactor = 0.f;
    _carriedTime = 0;
    return true;
}

// Advances the position in the cycle by the time since the last call and derives the cell, its
// neighbour and the blend between them. The state is stored on each call; asking again with the
// same time adds nothing. Each output pointer may be null.
void zuTextureTransformMovieProcessor::getAnimationCells(const int64_t& time, int* cell, int* nextCell,
                                                         float* blend)
{
    double cycle = _previousCycleTime;
    if (_previousFrameTime > 0) {
        // The first call after a reset skips this and just records the time. Later, whole steps
        // are counted and the rest is carried over, or the movie would lag a little on each frame.
        // Example: 16000000 ns is 61 steps (15990784 ns) with 9216 ns carried.
        const int64_t elapsed = time - _previousFrameTime + _carriedTime;
        const int64_t steps = elapsed / kTimeStep;
        _carriedTime = elapsed - steps * kTimeStep;
        // fmod by zero gives NaN, hence the test. The result keeps the sign of the position, so
        // time running backwards can make it negative.
        if (_secondsPerCycle > 0.f)
            cycle = std::fmod(cycle + double(steps) * kSecondsPerStep, _secondsPerCycle);
    }
    int c = _previousCell;
    float b = _previousBlendFactor;
    // At 0.1 s per frame a position of 0.25 s gives cell 2 and blend 0.5. When standing still, the
    // previous cell and blend are kept.
    if (_secondsPerFrame > 0.f) {
        c = int(cycle / _secondsPerFrame);
        b = float(std::fmod(cycle, double(_secondsPerFrame)) / _secondsPerFrame);
    }
    const int total = _totalCellCount > 0 ? _totalCellCount : 1;
    // A negative position counts back from the end: with 8 cells, -2 becomes 6. The neighbour lies
    // in the direction of play and wraps, so 7 is followed by 0 going forwards, and 0 by 7 going
    // backwards.
    if (c < 0) c += total;
    int next;
    if (cycle >= 0)
        next = c + 1 >= total ? 0 : c + 1;
    else
        next = c - 1 < 0 ? total - 1 : c - 1;
    _previousFrameTime = time;
    _previousCycleTime = float(cycle);
    _previousCell = c;
    _previousBlendFactor = b;
    if (cell) *cell = c;
    if (nextCell) *nextCell = next;
    if (blend) *blend = b;
}

// Cells are numbered along the rows: with 4 columns, cell 5 is column 1, row 1. A column count
// below 1 is taken as 1 to avoid dividing by zero.
void zuTextureTransformMovieProcessor::getCellLocationFromCellIndex(int cell, int* column, int* row) const
{
    const int x = _cellCountX > 0 ? _cellCountX : 1;
    if (column) *column = cell % x;
    if (row) *row = cell / x;
}

void zuTextureTransformMovieProcessor::computeTextureTransform(int cell, zuMatrix44f* m) const
{
    int column = 0, row = 0;
    getCellLocationFromCellIndex(cell, &column, &row);
    // Row 0 gets the largest vertical offset. With 4 x 2 cells, cell 0 lands at (0, 0.5) and cell
    // 5 at (0.25, 0).
    m->setTranslation(float(column) * _scaleX, float(_cellCountY - row - 1) * _scaleY, 0.f);
}

void zuTextureTransformMovieProcessor::update(zuSimpleShader*, zuCommonTraversal* traversal)
{
    int cell = 0, next = 0;
    float blend = 0.f;
    getAnimationCells(traversal->getTimeAsLong(), &cell, &next, &blend);
    if (_currentTextureMatrix) computeTextureTransform(cell, &_currentTextureMatrix->getMatrix());
    // Without interpolation the next cell's matrix and the blend value are left as they stand.
    if (!_interpolateFrames) return;
    if (_nextTextureMatrix) computeTextureTransform(next, &_nextTextureMatrix->getMatrix());
    if (_blendFactor) _blendFactor->setValue(zuVec4f(blend, blend, blend, 1.f));
}

namespace {
// Attached to framesPerSecond, so a rate set through its field also refreshes the durations. The
// cell counts have no such hook; for them setCellCounts() or configure() does it.
bool movieRateInvariance(zuObject* object, zuMetaField*)
{
    zuTextureTransformMovieProcessor::frameRateChanged(object);
    return true;
}
void movieRateChanged(zuObject* object, zuMetaField*)
{
    zuTextureTransformMovieProcessor::frameRateChanged(object);
}
} // namespace

ZU_CLASS(zuBillboardProcessor, zuShaderProcessor, ZU_CONCRETE,
         ZU_FIELD(mode)
             .setDefault(int(zuBillboardProcessor::ABOUT_POINT_EYE_UP))
             .setEnum(&zuBillboardProcessor::getBillboardModeMetaEnum),
         ZU_FIELD(axis).setDefaultElements({0.f, 1.f, 0.f}), ZU_FIELD(origin), ZU_FIELD(modelViewMatrix))
ZU_CLASS(zuCartoonShaderProcessor, zuShaderProcessor, ZU_CONCRETE, ZU_FIELD(cartoonTextureMatrix),
         ZU_FIELD(cartoonTexture), ZU_FIELD(lightDirection).setDefaultElements({0.f, 0.f, 1.f}),
         ZU_FIELD(light), ZU_FIELD(eyeDirection).setDefaultElements({0.f, 0.f, 1.f}),
         ZU_FIELD(convertedImage).runTime())
ZU_CLASS(zuPlanarShadowProcessor, zuShaderProcessor, ZU_CONCRETE, ZU_FIELD(modelViewMatrix).runTime(),
         ZU_FIELD(projectionMatrix).runTime(), ZU_FIELD(shadowPlane).setDefaultElements({0.f, 1.f, 0.f, 0.f}),
         ZU_FIELD(lightPosition), ZU_FIELD(lightDirection).setDefaultElements({0.f, 1.f, 0.f}),
         ZU_FIELD(isPerspective).setDefault(true), ZU_FIELD(light))
ZU_CLASS(zuProjectiveTextureProcessor, zuShaderProcessor, ZU_CONCRETE, ZU_FIELD(textureMatrix).runTime(),
         ZU_FIELD(lightPosition), ZU_FIELD(lightDirection).setDefaultElements({0.f, 1.f, 0.f}),
         ZU_FIELD(cutOffAngle).setDefault(45.f), ZU_FIELD(zNear).setDefault(1.f),
         ZU_FIELD(zFar).setDefault(1000.f), ZU_FIELD(upVector).setDefaultElements({1.f, 0.f, 0.f}),
         ZU_FIELD(isPerspective).setDefault(true), ZU_FIELD(light), ZU_FIELD(lightMapTexture),
         ZU_FIELD(convertedImage).runTime())
ZU_CLASS(zuTextureTransformMovieProcessor, zuShaderProcessor, ZU_CONCRETE,
         ZU_FIELD(framesPerSecond).invariance(&movieRateInvariance).onChange(&movieRateChanged),
         ZU_FIELD(cellCountX).setDefault(1), ZU_FIELD(cellCountY).setDefault(1),
         ZU_FIELD(totalCellCount).setDefault(1), ZU_FIELD(currentTextureMatrix), ZU_FIELD(nextTextureMatrix),
         ZU_FIELD(interpolateFrames), ZU_FIELD(blendFactor), ZU_FIELD(secondsPerFrame).runTime(),
         ZU_FIELD(secondsPerCycle).runTime(), ZU_FIELD(scaleX).runTime(), ZU_FIELD(scaleY).runTime(),
         ZU_FIELD(previousCycleTime).runTime(), ZU_FIELD(previousFrameTime).runTime(),
         ZU_FIELD(previousCell).runTime(), ZU_FIELD(previousBlendFactor).runTime(),
         ZU_FIELD(carriedTime).runTime())

} // namespace Qel::Sg
