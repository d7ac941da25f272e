#pragma once
// A stand-in layer module for tests: layers by name, each with a tree of
// items that tests build, rename and read back.
#include "nuvra/layer/ILayerContext.h"

#include <memory>
#include <vector>

namespace nuvra::modules {

class RecordingLayerItem : public nuvra::layer::ILayerItem {
public:
    explicit RecordingLayerItem(const QString& name, bool on = false);

    bool isOn() override { return on; }
    void setOn(bool value) override;
    const nuvra::layer::LayerItemDescription& getDescription() override { return description; }
    nuvra::layer::ILayerItem* getFirstChild() override;
    nuvra::layer::ILayerItem* getNextSibling() override;

    // Appends a child and returns it.
    RecordingLayerItem& addChild(const QString& name, bool on);
    // The first direct child with that name, or null.
    RecordingLayerItem* child(const QString& name) const;
    const QString& name() const { return description.name; }
    void rename(const QString& name) { description.name = name; }

    bool on;
    int switchCount = 0; // setOn calls

private:
    nuvra::layer::LayerItemDescription description;
    RecordingLayerItem* parent = nullptr;
    std::size_t indexInParent = 0;
    std::vector<std::unique_ptr<RecordingLayerItem>> children;
};

class RecordingLayer : public nuvra::layer::ILayer {
public:
    void show(bool on) override;
    nuvra::layer::ILayerItem* getRootItem() override { return root.get(); }

    // Makes (or replaces) the tree with a root of that name.
    RecordingLayerItem& setRoot(const QString& name, bool on);

    bool visible = false;
    int showCount = 0; // show calls
    std::unique_ptr<RecordingLayerItem> root;
};

class RecordingLayerContext : public nuvra::layer::ILayerContext {
public:
    // Starts with the sample layers (see addSampleLayers).
    RecordingLayerContext();

    nuvra::layer::ILayer* findLayer(const QString& displayName) override;

    RecordingLayer& addLayer(const QString& name);
    RecordingLayer* layer(const QString& name) const;
    void clear() { layers.clear(); }

    // "Imagery" (hidden, no items) and "Terrain", whose tree is: the root
    // "Terrain" (on) with the children "A" (on), "3D Buildings" (on, with
    // its child "C" on) and "B" (off).
    void addSampleLayers();

private:
    std::vector<std::pair<QString, std::unique_ptr<RecordingLayer>>> layers;
};

} // namespace nuvra::modules
