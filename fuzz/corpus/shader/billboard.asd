; A billboard whose colour comes from a text file through a shader function.
[Interface]
section = BillboardShader

[BillboardShader]
attrs = color
color.type = vec4

[configuration]
implementation = Board

[Board]
passes = only
processor = board

[only]
attrs = boardMatrix, colour

[board]
type = zuBillboardProcessor
fields = _mode, _modelViewMatrix
_mode.value = ABOUT_UP
_modelViewMatrix.value = boardMatrix

[boardMatrix]
type = zuModelViewMatrixAttr

[colour]
type = zuVectorConstantAttr
fields = _value
_value.function = colourFromFile

[colourFromFile]
type = zuShaderFunction
fields = _text
_text.file = fuzz.txt

%%

%%

%%
0.25 0.5 0.75 1
