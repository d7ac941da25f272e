#pragma once
// The host's layer module ("LayerModule"): named layers, each with a tree
// of items that the user switches on and off.
#include <QString>

namespace nuvra::layer {

struct LayerItemDescription {
    QString name; // as shown to the user
};

class ILayerItem {
public:
    virtual ~ILayerItem() = default;
    virtual bool isOn() = 0;
    virtual void setOn(bool on) = 0;
    virtual const LayerItemDescription& getDescription() = 0;
    // Null when there is none.
    virtual ILayerItem* getFirstChild() = 0;
    virtual ILayerItem* getNextSibling() = 0;
};

class ILayer {
public:
    virtual ~ILayer() = default;
    virtual void show(bool visible) = 0;
    // Null when the layer has no items.
    virtual ILayerItem* getRootItem() = 0;
};

class ILayerContext {
public:
    virtual ~ILayerContext() = default;
    // The layer with that display name (translated), or null.
    virtual ILayer* findLayer(const QString& displayName) = 0;
};

} // namespace nuvra::layer
