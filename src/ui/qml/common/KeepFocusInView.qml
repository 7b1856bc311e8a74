import QtQuick

// Scrolls a Flickable so that the control the keyboard reached inside it is in view.
QtObject {
    id: keeper
    required property Flickable flickable
    property real margin: 16

    readonly property Item focusedItem: flickable.Window.activeFocusItem
    onFocusedItemChanged: {
        const focused = focusedItem
        let item = focused
        while (item && item !== flickable.contentItem)
            item = item.parent
        if (!item || !flickable.visible)
            return
        const top = focused.mapToItem(flickable.contentItem, 0, 0).y - margin
        const bottom = top + focused.height + 2 * margin
        // A list view's content can start above 0 (its origin) and have margins.
        const minY = flickable.originY - flickable.topMargin
        const maxY = Math.max(minY, flickable.originY + flickable.contentHeight + flickable.bottomMargin - flickable.height)
        if (top < flickable.contentY)
            flickable.contentY = Math.max(minY, top)
        else if (bottom > flickable.contentY + flickable.height)
            flickable.contentY = Math.min(maxY, bottom - flickable.height)
    }
}
