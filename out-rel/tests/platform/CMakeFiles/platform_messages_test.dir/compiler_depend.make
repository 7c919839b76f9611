# Empty compiler generated dependencies file for platform_messages_test.
# This may be replaced when dependencies are built.
