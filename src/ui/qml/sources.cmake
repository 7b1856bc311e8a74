set_source_files_properties(ui/qml/common/Theme.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
qt_target_qml_sources(velmora_core
  QML_FILES
    ui/qml/Main.qml
    ui/qml/common/Theme.qml
)
