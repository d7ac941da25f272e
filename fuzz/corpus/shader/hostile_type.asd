; An object section naming a class outside the description classes.
[Interface]
section = HostileType
[HostileType]
attrs = x
x.type = int
[configuration]
implementation = Main
[Main]
passes = p
processor = proc
[p]
attrs = scene
[proc]
type = zuSceneInfo
[scene]
type = zuSceneInfo
