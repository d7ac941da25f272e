; A texture movie drawn over the shader's children, tinted by a user value.
[Interface]
fileName = fuzz.interface
section = MovieShader

[configuration]
fileName = fuzz.drivers
implementation = MovieOnePass

[MovieOnePass]
passes = cells
processor = movie
useRenderPackage = true

[MovieTwoPasses]
passes = cells, tinted

[cells]
attrs = cellMatrix, tint
childNodes.userValue = shader_childList

[tinted]
pushAttrs = tint
popAttrs = tint

[movie]
type = zuTextureTransformMovieProcessor
fields = _framesPerSecond, _cellCountX, _cellCountY, _totalCellCount, _currentTextureMatrix
_framesPerSecond.value = 2
_cellCountX.value = 4
_cellCountY.value = 2
_totalCellCount.value = 8
_currentTextureMatrix.value = cellMatrix

[cellMatrix]
type = zuTextureMatrixAttr
fields = _coordCount
_coordCount.value = 2

[tint]
type = zuVectorConstantAttr
fields = _value
_value.userValue = tint

%%
; Interfaces of the effect descriptions.
[MovieShader]
attrs = tint, shader_childList
tint.type = vec4
shader_childList.type = nodes
description = cells of a sheet shown one after the other

%%
# Two passes on devices with a single texture stage, or when asked.
when capability textureStages < 2 {
  implementation = MovieTwoPasses
}
when parameter twoPasses == true {
  implementation = MovieTwoPasses
}

%%
