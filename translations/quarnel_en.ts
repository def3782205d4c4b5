<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Message</name>
    <message>
        <source>File not found</source>
        <translation>File not found</translation>
    </message>
    <message>
        <source>Invalid filename</source>
        <translation>Invalid filename</translation>
    </message>
    <message>
        <source>Too many open files</source>
        <translation>Too many open files</translation>
    </message>
    <message>
        <source>File access denied</source>
        <translation>File access denied</translation>
    </message>
    <message>
        <source>Disk full</source>
        <translation>Disk full</translation>
    </message>
    <message>
        <source>File too large</source>
        <translation>File too large</translation>
    </message>
    <message>
        <source>File exists</source>
        <translation>File exists</translation>
    </message>
    <message>
        <source>Broken pipe</source>
        <translation>Broken pipe</translation>
    </message>
    <message>
        <source>Is a folder</source>
        <translation>Is a folder</translation>
    </message>
    <message>
        <source>I/O error %1</source>
        <translation>I/O error %1</translation>
    </message>
    <message>
        <source>Read beyond end of file</source>
        <translation>Read beyond end of file</translation>
    </message>
    <message>
        <source>No such file (the file name given is empty)</source>
        <translation>No such file (the file name given is empty)</translation>
    </message>
    <message>
        <source>Not a DTS stream: the file is empty</source>
        <translation>Not a DTS stream: the file is empty</translation>
    </message>
    <message>
        <source>Not a DTS stream: no frame header in its first 64 KiB, and its first byte is not 0x7F</source>
        <translation>Not a DTS stream: no frame header in its first 64 KiB, and its first byte is not 0x7F</translation>
    </message>
    <message>
        <source>Not a DTS stream: there is no second sync word, so no frame size</source>
        <translation>Not a DTS stream: there is no second sync word, so no frame size</translation>
    </message>
    <message>
        <source>Is a folder, not a stream</source>
        <translation>Is a folder, not a stream</translation>
    </message>
    <message>
        <source>A pipe can&apos;t be measured: save it to a file first</source>
        <translation>A pipe can&apos;t be measured: save it to a file first</translation>
    </message>
    <message>
        <source>Too many frames: %1 (at most %2 are supported)</source>
        <translation>Too many frames: %1 (at most %2 are supported)</translation>
    </message>
    <message>
        <source>No frame starts at byte %1 (frame %2): the file has changed since it was measured, or is damaged there</source>
        <translation>No frame starts at byte %1 (frame %2): the file has changed since it was measured, or is damaged there</translation>
    </message>
    <message>
        <source>The packing changes at byte %1 (frame %2), from %3 to %4: frames of two packings can&apos;t be written together</source>
        <translation>The packing changes at byte %1 (frame %2), from %3 to %4: frames of two packings can&apos;t be written together</translation>
    </message>
    <message>
        <source>The file has changed since it was measured: nothing was written, and it is measured again</source>
        <translation>The file has changed since it was measured: nothing was written, and it is measured again</translation>
    </message>
    <message>
        <source>The file changed while it was read: nothing was written</source>
        <translation>The file changed while it was read: nothing was written</translation>
    </message>
    <message>
        <source>Invalid frame range</source>
        <translation>Invalid frame range</translation>
    </message>
    <message>
        <source>The joined file would be too large</source>
        <translation>The joined file would be too large</translation>
    </message>
    <message>
        <source>No frame header was found, so the frames and their cores are unknown</source>
        <translation>No frame header was found, so the frames and their cores are unknown</translation>
    </message>
    <message>
        <source>No frame header was found, so its frames can&apos;t go into a WAV file</source>
        <translation>No frame header was found, so its frames can&apos;t go into a WAV file</translation>
    </message>
    <message>
        <source>The frames are too large for a WAV file (4 GiB at most)</source>
        <translation>The frames are too large for a WAV file (4 GiB at most)</translation>
    </message>
    <message>
        <source>A DTS CD holds 44100 Hz streams only; this one is %1 Hz</source>
        <translation>A DTS CD holds 44100 Hz streams only; this one is %1 Hz</translation>
    </message>
    <message>
        <source>No frame header was found, so the stream&apos;s sample rate is unknown: a DTS CD needs a 44100 Hz stream</source>
        <translation>No frame header was found, so the stream&apos;s sample rate is unknown: a DTS CD needs a 44100 Hz stream</translation>
    </message>
    <message>
        <source>A DTS CD holds 44100 Hz streams only; the frame at byte %2 is %1 Hz</source>
        <translation>A DTS CD holds 44100 Hz streams only; the frame at byte %2 is %1 Hz</translation>
    </message>
    <message>
        <source>The frame at byte %1 takes %2 bytes in %3 packing, more than its slot of %4 bytes</source>
        <translation>The frame at byte %1 takes %2 bytes in %3 packing, more than its slot of %4 bytes</translation>
    </message>
    <message>
        <source>The frame at byte %1 takes %2 bytes in %3 packing, more than its slot of %4 bytes: the bit rate is too high for a DTS CD</source>
        <translation>The frame at byte %1 takes %2 bytes in %3 packing, more than its slot of %4 bytes: the bit rate is too high for a DTS CD</translation>
    </message>
    <message>
        <source>The frame at byte %1 is %2 bytes long, an odd number, which 16-bit little-endian packing cannot hold</source>
        <translation>The frame at byte %1 is %2 bytes long, an odd number, which 16-bit little-endian packing cannot hold</translation>
    </message>
    <message>
        <source>A slot of %1 bytes is not a whole number of 16-bit words, which %2 packing needs</source>
        <translation>A slot of %1 bytes is not a whole number of 16-bit words, which %2 packing needs</translation>
    </message>
    <message>
        <source>A slot of %1 bytes is larger than a frame may take (%2 bytes at most)</source>
        <translation>A slot of %1 bytes is larger than a frame may take (%2 bytes at most)</translation>
    </message>
    <message>
        <source>A part may not replace the stream being split</source>
        <translation>A part may not replace the stream being split</translation>
    </message>
    <message>
        <source>Two parts name one file, %1</source>
        <translation>Two parts name one file, %1</translation>
    </message>
    <message>
        <source>No such folder: %1</source>
        <translation>No such folder: %1</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid repeat count</source>
        <translation>&apos;%1&apos; is not a valid repeat count</translation>
    </message>
    <message>
        <source>Line %1: &apos;%2&apos; is not a chapter time</source>
        <translation>Line %1: &apos;%2&apos; is not a chapter time</translation>
    </message>
    <message>
        <source>No chapters found: not an OGM chapter file, Matroska XML chapters or a CUE sheet</source>
        <translation>No chapters found: not an OGM chapter file, Matroska XML chapters or a CUE sheet</translation>
    </message>
    <message>
        <source>Is a folder: name a file to write.</source>
        <translation>Is a folder: name a file to write.</translation>
    </message>
    <message>
        <source>Its second sync word is its last four bytes: no frame follows it.</source>
        <translation>Its second sync word is its last four bytes: no frame follows it.</translation>
    </message>
    <message>
        <source>Nothing was written.</source>
        <translation>Nothing was written.</translation>
    </message>
    <message>
        <source>Nothing was written. With --full every frame is read first, and damaged frames are left out.</source>
        <translation>Nothing was written. With --full every frame is read first, and damaged frames are left out.</translation>
    </message>
    <message>
        <source>Nothing was written. Every frame has been read again, and the next save leaves the damaged ones out.</source>
        <translation>Nothing was written. Every frame has been read again, and the next save leaves the damaged ones out.</translation>
    </message>
    <message>
        <source>%1 bytes before the first frame</source>
        <translation>%1 bytes before the first frame</translation>
    </message>
    <message>
        <source>%1 byte before the first frame</source>
        <translation>%1 byte before the first frame</translation>
    </message>
    <message>
        <source>damaged frame at byte %1</source>
        <translation>damaged frame at byte %1</translation>
    </message>
    <message>
        <source>partial frame at byte %1</source>
        <translation>partial frame at byte %1</translation>
    </message>
    <message>
        <source>sample rate changes from %1 Hz to %2 Hz at byte %3</source>
        <translation>sample rate changes from %1 Hz to %2 Hz at byte %3</translation>
    </message>
    <message>
        <source>channels change from %1 to %2 at byte %3</source>
        <translation>channels change from %1 to %2 at byte %3</translation>
    </message>
    <message>
        <source>packing changes from %1 to %2 at byte %3</source>
        <translation>packing changes from %1 to %2 at byte %3</translation>
    </message>
    <message>
        <source>packings differ (%1 and %2)</source>
        <translation>packings differ (%1 and %2)</translation>
    </message>
    <message>
        <source>sample rates differ (%1 Hz and %2 Hz)</source>
        <translation>sample rates differ (%1 Hz and %2 Hz)</translation>
    </message>
    <message>
        <source>channels differ (%1 and %2)</source>
        <translation>channels differ (%1 and %2)</translation>
    </message>
    <message>
        <source>profiles differ (%1 and %2)</source>
        <translation>profiles differ (%1 and %2)</translation>
    </message>
    <message>
        <source>%1 frames</source>
        <translation>%1 frames</translation>
    </message>
    <message>
        <source>%1 frame</source>
        <translation>%1 frame</translation>
    </message>
    <message>
        <source>%1-bit</source>
        <translation>%1-bit</translation>
    </message>
    <message>
        <source>core %1</source>
        <translation>core %1</translation>
    </message>
    <message>
        <source>%1 Hz</source>
        <translation>%1 Hz</translation>
    </message>
    <message>
        <source>frame sizes vary</source>
        <translation>frame sizes vary</translation>
    </message>
    <message>
        <source>frames padded to %1 bytes</source>
        <translation>frames padded to %1 bytes</translation>
    </message>
    <message>
        <source>in a WAV file</source>
        <translation>in a WAV file</translation>
    </message>
    <message>
        <source>%1 more problems</source>
        <translation>%1 more problems</translation>
    </message>
    <message>
        <source>%1 more problem</source>
        <translation>%1 more problem</translation>
    </message>
    <message>
        <source>16-bit big-endian</source>
        <translation>16-bit big-endian</translation>
    </message>
    <message>
        <source>16-bit little-endian</source>
        <translation>16-bit little-endian</translation>
    </message>
    <message>
        <source>14-bit big-endian</source>
        <translation>14-bit big-endian</translation>
    </message>
    <message>
        <source>14-bit little-endian</source>
        <translation>14-bit little-endian</translation>
    </message>
    <message>
        <source>user-defined</source>
        <translation>user-defined</translation>
    </message>
    <message>
        <source>, </source>
        <translation>, </translation>
    </message>
    <message>
        <source>Line %1: &apos;%2&apos; comes before the chapter above it</source>
        <translation>Line %1: &apos;%2&apos; comes before the chapter above it</translation>
    </message>
    <message>
        <source>Too large for a chapter file (more than %1 MiB)</source>
        <translation>Too large for a chapter file (more than %1 MiB)</translation>
    </message>
    <message>
        <source>The stream&apos;s frames have no DTS core, so no silent frame can be made</source>
        <translation>The stream&apos;s frames have no DTS core, so no silent frame can be made</translation>
    </message>
    <message>
        <source>The stream&apos;s channel arrangement (%1) is user-defined, so no silent frame can be made for it</source>
        <translation>The stream&apos;s channel arrangement (%1) is user-defined, so no silent frame can be made for it</translation>
    </message>
    <message>
        <source>The stream&apos;s frames carry an extension (type %1) that a silent frame cannot match</source>
        <translation>The stream&apos;s frames carry an extension (type %1) that a silent frame cannot match</translation>
    </message>
    <message>
        <source>The stream&apos;s frames are %1 bytes long; a silent frame for them needs %2 bytes</source>
        <translation>The stream&apos;s frames are %1 bytes long; a silent frame for them needs %2 bytes</translation>
    </message>
    <message>
        <source>The stream&apos;s cores are %1 bytes long, an odd number: a silent frame of its core alone cannot stand in 16-bit little-endian packing</source>
        <translation>The stream&apos;s cores are %1 bytes long, an odd number: a silent frame of its core alone cannot stand in 16-bit little-endian packing</translation>
    </message>
    <message>
        <source>Neither a DTS stream nor a container that holds one</source>
        <translation>Neither a DTS stream nor a container that holds one</translation>
    </message>
    <message>
        <source>The container holds no DTS track</source>
        <translation>The container holds no DTS track</translation>
    </message>
    <message>
        <source>The container has no audio track %1 (it has %2)</source>
        <translation>The container has no audio track %1 (it has %2)</translation>
    </message>
    <message>
        <source>Audio track %1 is not DTS</source>
        <translation>Audio track %1 is not DTS</translation>
    </message>
    <message>
        <source>The container is damaged or cut short at byte %1</source>
        <translation>The container is damaged or cut short at byte %1</translation>
    </message>
    <message>
        <source>The DTS packet %1 at %2 s (byte %3) has no valid DTS frame header</source>
        <translation>The DTS packet %1 at %2 s (byte %3) has no valid DTS frame header</translation>
    </message>
    <message>
        <source>The DTS packet %1 at %2 s (byte %3) holds %4 bytes, but its frame header gives %5</source>
        <translation>The DTS packet %1 at %2 s (byte %3) holds %4 bytes, but its frame header gives %5</translation>
    </message>
    <message>
        <source>Its audio tracks: %1</source>
        <translation>Its audio tracks: %1</translation>
    </message>
    <message>
        <source>Its audio track: %1</source>
        <translation>Its audio track: %1</translation>
    </message>
    <message>
        <source>It has no audio track</source>
        <translation>It has no audio track</translation>
    </message>
    <message>
        <source>A delay of %1 ms leaves out every frame: there are %2</source>
        <translation>A delay of %1 ms leaves out every frame: there are %2</translation>
    </message>
    <message>
        <source>A length of %1 s holds no whole frame</source>
        <translation>A length of %1 s holds no whole frame</translation>
    </message>
    <message>
        <source>%1 gaps are given for %2 seams: give one for each seam, or one for all</source>
        <translation>%1 gaps are given for %2 seams: give one for each seam, or one for all</translation>
    </message>
    <message>
        <source>%1 silent frames written before the stream: a delay of %2 ms (%3 ms asked, %4 ms remaining)</source>
        <translation>%1 silent frames written before the stream: a delay of %2 ms (%3 ms asked, %4 ms remaining)</translation>
    </message>
    <message>
        <source>%1 silent frame written before the stream: a delay of %2 ms (%3 ms asked, %4 ms remaining)</source>
        <translation>%1 silent frame written before the stream: a delay of %2 ms (%3 ms asked, %4 ms remaining)</translation>
    </message>
    <message>
        <source>%1 frames left out at the start: a delay of %2 ms (%3 ms asked, %4 ms remaining)</source>
        <translation>%1 frames left out at the start: a delay of %2 ms (%3 ms asked, %4 ms remaining)</translation>
    </message>
    <message>
        <source>%1 frame left out at the start: a delay of %2 ms (%3 ms asked, %4 ms remaining)</source>
        <translation>%1 frame left out at the start: a delay of %2 ms (%3 ms asked, %4 ms remaining)</translation>
    </message>
    <message>
        <source>%1 silent frames written at the end: %2 s long (%3 s asked, %4 ms remaining)</source>
        <translation>%1 silent frames written at the end: %2 s long (%3 s asked, %4 ms remaining)</translation>
    </message>
    <message>
        <source>%1 silent frame written at the end: %2 s long (%3 s asked, %4 ms remaining)</source>
        <translation>%1 silent frame written at the end: %2 s long (%3 s asked, %4 ms remaining)</translation>
    </message>
    <message>
        <source>%1 frames left out at the end: %2 s long (%3 s asked, %4 ms remaining)</source>
        <translation>%1 frames left out at the end: %2 s long (%3 s asked, %4 ms remaining)</translation>
    </message>
    <message>
        <source>%1 frame left out at the end: %2 s long (%3 s asked, %4 ms remaining)</source>
        <translation>%1 frame left out at the end: %2 s long (%3 s asked, %4 ms remaining)</translation>
    </message>
    <message>
        <source>%2: %1 silent frames for %3 damaged bytes at byte %4</source>
        <translation>%2: %1 silent frames for %3 damaged bytes at byte %4</translation>
    </message>
    <message>
        <source>%2: %1 silent frame for %3 damaged bytes at byte %4</source>
        <translation>%2: %1 silent frame for %3 damaged bytes at byte %4</translation>
    </message>
    <message>
        <source>%2: %1 silent frames for frames %3 to %4, which the decoder rejects: %5</source>
        <translation>%2: %1 silent frames for frames %3 to %4, which the decoder rejects: %5</translation>
    </message>
    <message>
        <source>%2: %1 silent frame for frame %3, which the decoder rejects: %5</source>
        <translation>%2: %1 silent frame for frame %3, which the decoder rejects: %5</translation>
    </message>
    <message>
        <source>Nothing to replace: no damaged bytes, and the decoder rejects no frame</source>
        <translation>Nothing to replace: no damaged bytes, and the decoder rejects no frame</translation>
    </message>
    <message>
        <source>Seam %2 (%3, %4): %1 repeated frames written once</source>
        <translation>Seam %2 (%3, %4): %1 repeated frames written once</translation>
    </message>
    <message>
        <source>Seam %2 (%3, %4): %1 repeated frame written once</source>
        <translation>Seam %2 (%3, %4): %1 repeated frame written once</translation>
    </message>
    <message>
        <source>Seam %2: %1 silent frames for a gap of %3 ms (%4 ms remaining)</source>
        <translation>Seam %2: %1 silent frames for a gap of %3 ms (%4 ms remaining)</translation>
    </message>
    <message>
        <source>Seam %2: %1 silent frame for a gap of %3 ms (%4 ms remaining)</source>
        <translation>Seam %2: %1 silent frame for a gap of %3 ms (%4 ms remaining)</translation>
    </message>
    <message>
        <source>%2 at %3 fps: frame %1, which starts at %4 s (%5 ms from the picture)</source>
        <translation>%2 at %3 fps: frame %1, which starts at %4 s (%5 ms from the picture)</translation>
    </message>
    <message>
        <source>The %1 silent frames carry the core of the DTS-HD stream only: they play at core quality</source>
        <translation>The %1 silent frames carry the core of the DTS-HD stream only: they play at core quality</translation>
    </message>
    <message>
        <source>The silent frame carries the core of the DTS-HD stream only: it plays at core quality</source>
        <translation>The silent frame carries the core of the DTS-HD stream only: it plays at core quality</translation>
    </message>
    <message>
        <source>in packet %1 at %2 s (byte %3 of the container)</source>
        <translation>in packet %1 at %2 s (byte %3 of the container)</translation>
    </message>
    <message>
        <source>starts %1 ms after the video</source>
        <translation>starts %1 ms after the video</translation>
    </message>
    <message>
        <source>starts %1 ms before the video</source>
        <translation>starts %1 ms before the video</translation>
    </message>
    <message>
        <source>starts %1 ms after the file&apos;s first packet</source>
        <translation>starts %1 ms after the file&apos;s first packet</translation>
    </message>
    <message>
        <source>A Matroska file holds the frames in 16-bit big-endian packing: they can&apos;t be repacked, padded or put in a WAV file there</source>
        <translation>A Matroska file holds the frames in 16-bit big-endian packing: they can&apos;t be repacked, padded or put in a WAV file there</translation>
    </message>
    <message>
        <source>A device can&apos;t be measured: save it to a file first</source>
        <translation>A device can&apos;t be measured: save it to a file first</translation>
    </message>
    <message>
        <source>The frame at byte %1 (frame %2) is %3 bytes long, not %4 as measured: the file has changed since it was measured, or is damaged there</source>
        <translation>The frame at byte %1 (frame %2) is %3 bytes long, not %4 as measured: the file has changed since it was measured, or is damaged there</translation>
    </message>
    <message>
        <source>%1 silent frames in all: the repaired stream has %2 frames, playing %3 s</source>
        <translation>%1 silent frames in all: the repaired stream has %2 frames, playing %3 s</translation>
    </message>
    <message>
        <source>%1 silent frame in all: the repaired stream has %2 frames, playing %3 s</source>
        <translation>%1 silent frame in all: the repaired stream has %2 frames, playing %3 s</translation>
    </message>
    <message>
        <source>The new file is written in the folder %1 first, and that folder can&apos;t be written to: choose a folder you may write to, or get the right to write to this one.</source>
        <translation>The new file is written in the folder %1 first, and that folder can&apos;t be written to: choose a folder you may write to, or get the right to write to this one.</translation>
    </message>
</context>
<context>
    <name>TApplication</name>
    <message>
        <source>Unknown error.</source>
        <translation>Unknown error.</translation>
    </message>
    <message>
        <source>.</source>
        <comment>the full stop that ends an error message</comment>
        <translation>.</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>按整帧切割 · 合并</source>
        <translation>Cut and join whole frames</translation>
    </message>
    <message>
        <source>DTS 音频流工具</source>
        <translation>DTS stream tool</translation>
    </message>
    <message>
        <source>Please wait...</source>
        <translation>Please wait...</translation>
    </message>
    <message>
        <source>DTS Files (*.dts)</source>
        <translation>DTS files (*.dts)</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>大小(bytes)：</source>
        <translation>Size (bytes):</translation>
    </message>
    <message>
        <source>样本大小(bytes)：</source>
        <translation>Frame size (bytes):</translation>
    </message>
    <message>
        <source>样本：</source>
        <translation>Frames:</translation>
    </message>
    <message>
        <source>时间：</source>
        <translation>Duration:</translation>
    </message>
    <message>
        <source>Quarnel v1.0 Ostrival汉化版</source>
        <translation>Quarnel v1.0</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>准备就绪...</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>切割</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>合并</source>
        <translation>Join</translation>
    </message>
    <message>
        <source>关于软件</source>
        <translation>About</translation>
    </message>
    <message>
        <source>DTS 源文件：</source>
        <translation>Source file:</translation>
    </message>
    <message>
        <source>DTS 目标文件：</source>
        <translation>Target file:</translation>
    </message>
    <message>
        <source>源文件信息:</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>目标文件信息：</source>
        <translation>Target</translation>
    </message>
    <message>
        <source>切割：</source>
        <translation>Range to cut</translation>
    </message>
    <message>
        <source>起始位置</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>结束位置</source>
        <translation>End</translation>
    </message>
    <message>
        <source>移动</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>保存剪辑文件</source>
        <translation>&amp;Save cut</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>文件名称</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>文件大小</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>样本大小</source>
        <translation>Frame size</translation>
    </message>
    <message>
        <source>样本</source>
        <translation>Frames</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>连接：</source>
        <translation>Streams to join</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>C&amp;lear</translation>
    </message>
    <message>
        <source>添加文件</source>
        <translation>&amp;Add files...</translation>
    </message>
    <message>
        <source>删除文件</source>
        <translation>&amp;Remove</translation>
    </message>
    <message>
        <source>往上</source>
        <translation>Move &amp;up</translation>
    </message>
    <message>
        <source>往下</source>
        <translation>Move &amp;down</translation>
    </message>
    <message>
        <source>重复次数</source>
        <translation>Repeat count</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>A&amp;pply</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>&amp;Save...</translation>
    </message>
    <message>
        <source>打开DTS文件</source>
        <translation>Open DTS File</translation>
    </message>
    <message>
        <source>目标文件名称</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>目标文件.dts</source>
        <translation>untitled.dts</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>File Exists - Overwrite?</source>
        <translation>The file already exists. Replace it?</translation>
    </message>
    <message>
        <source>Cancelled.</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>Please Wait...</source>
        <translation>Please wait...</translation>
    </message>
    <message>
        <source>Ready...</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>These streams can&apos;t be joined: %1. Nothing could read the joined stream.</source>
        <translation>These streams can&apos;t be joined: %1. Nothing could read the joined stream.</translation>
    </message>
    <message>
        <source>These streams differ: %1. The joined stream may not play well. Join them anyway?</source>
        <translation>These streams differ: %1. The joined stream may not play well. Join them anyway?</translation>
    </message>
    <message>
        <source>Hours:minutes:seconds:milliseconds, and in brackets the picture within the second at 25 pictures a second</source>
        <translation>Hours:minutes:seconds:milliseconds, and in brackets the picture within the second at 25 pictures a second</translation>
    </message>
    <message>
        <source>Add files (Ctrl+O)</source>
        <translation>Add files (Ctrl+O)</translation>
    </message>
    <message>
        <source>Save the join (Ctrl+S)</source>
        <translation>Save the join (Ctrl+S)</translation>
    </message>
    <message>
        <source>Remove the selected file from the list (Delete)</source>
        <translation>Remove the selected file from the list (Delete)</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>Left out, as they hold no stream: %1</source>
        <translation>Left out, as they hold no stream: %1</translation>
    </message>
    <message>
        <source>, </source>
        <translation>, </translation>
    </message>
    <message>
        <source>Joined: %1 frames
%2
%3</source>
        <translation>Joined: %1 frames
%2
%3</translation>
    </message>
    <message>
        <source>Is a folder.</source>
        <translation>Is a folder.</translation>
    </message>
    <message>
        <source>This file is also a source of what is saved.</source>
        <translation>This file is also a source of what is saved.</translation>
    </message>
    <message>
        <source>Saved %1 frame (%2) to %3.</source>
        <translation>Saved %1 frame (%2) to %3.</translation>
    </message>
    <message>
        <source>Saved %1 frames (%2) to %3.</source>
        <translation>Saved %1 frames (%2) to %3.</translation>
    </message>
    <message>
        <source>Choose the source (Ctrl+O)</source>
        <translation>Choose the source (Ctrl+O)</translation>
    </message>
    <message>
        <source>Save the cut (Ctrl+S)</source>
        <translation>Save the cut (Ctrl+S)</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>Split...</source>
        <translation>Split...</translation>
    </message>
    <message>
        <source>Split the source into parts at times or chapters</source>
        <translation>Split the source into parts at times or chapters</translation>
    </message>
    <message>
        <source>Saved %1 part.</source>
        <translation>Saved %1 part.</translation>
    </message>
    <message>
        <source>Saved %1 parts.</source>
        <translation>Saved %1 parts.</translation>
    </message>
    <message>
        <source>m:s.fff</source>
        <translation>m:s.fff</translation>
    </message>
    <message>
        <source>Click or drag to put the marker on a frame; the wheel zooms</source>
        <translation>Click or drag to put the marker on a frame; the wheel zooms</translation>
    </message>
    <message>
        <source>Play the start (F5)</source>
        <translation>Play the start (F5)</translation>
    </message>
    <message>
        <source>Play the end (F6)</source>
        <translation>Play the end (F6)</translation>
    </message>
    <message>
        <source>Play the cut (F7)</source>
        <translation>Play the cut (F7)</translation>
    </message>
    <message>
        <source>Stop (Space)</source>
        <translation>Stop (Space)</translation>
    </message>
    <message>
        <source>Check the saved file</source>
        <translation>Check the saved file</translation>
    </message>
    <message>
        <source>After a save, decode every frame of the saved file and report those the decoder rejects</source>
        <translation>After a save, decode every frame of the saved file and report those the decoder rejects</translation>
    </message>
    <message>
        <source>No audio output device was found.</source>
        <translation>No audio output device was found.</translation>
    </message>
    <message>
        <source>The audio output cannot play this stream&apos;s sample rate.</source>
        <translation>The audio output cannot play this stream&apos;s sample rate.</translation>
    </message>
    <message>
        <source>Play the first %1 seconds of the cut (F5)</source>
        <translation>Play the first %1 seconds of the cut (F5)</translation>
    </message>
    <message>
        <source>Play the last %1 seconds of the cut (F6)</source>
        <translation>Play the last %1 seconds of the cut (F6)</translation>
    </message>
    <message>
        <source>No audio output device was found, so nothing can be played.</source>
        <translation>No audio output device was found, so nothing can be played.</translation>
    </message>
    <message>
        <source>Checking the saved file...</source>
        <translation>Checking the saved file...</translation>
    </message>
    <message>
        <source>The saved file passed the check: its %1 frames decoded.</source>
        <translation>The saved file passed the check: its %1 frames decoded.</translation>
    </message>
    <message>
        <source>The saved file failed the check.</source>
        <translation>The saved file failed the check.</translation>
    </message>
    <message>
        <source>The decoder rejected %1 of the saved file&apos;s %2 frames:</source>
        <translation>The decoder rejected %1 of the saved file&apos;s %2 frames:</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>and %1 more</translation>
    </message>
    <message>
        <source>The saved file holds damaged bytes or a partial frame.</source>
        <translation>The saved file holds damaged bytes or a partial frame.</translation>
    </message>
    <message>
        <source>The detail strip could not be shown: %1</source>
        <translation>The detail strip could not be shown: %1</translation>
    </message>
    <message>
        <source>The waveform could not be shown: %1</source>
        <translation>The waveform could not be shown: %1</translation>
    </message>
    <message>
        <source>Play the whole cut (F7); Space or Escape stops</source>
        <translation>Play the whole cut (F7); Space or Escape stops</translation>
    </message>
    <message>
        <source>Quarnel v1.0

Quarnel 是测量、切割和合并原始 DTS 音频流（*.dts 文件）的小工具。

切割：选择源文件后，立即显示它的大小、样本大小、样本数和播放时间。用下面的滑块、数字框或“&lt;”“&gt;”按钮选定起始和结束位置，再选择目标文件并保存，目标文件就是这一段完整的样本。

合并：把若干个音频流按列表的顺序首尾相接写入一个文件，每个文件可以重复多次。

切割和合并不解码音频，只按整帧复制字节：每一帧的大小、采样率和时长都读自它自己的帧头；读不到有效帧头时，帧的大小取前两个同步字之间的距离，播放速度按每秒 93.75 帧计算。音频只在显示波形、试听和检查保存的文件时才解码。

Quarnel v1.0 Ostrival汉化版</source>
        <translation>Quarnel v1.0

Quarnel is a small tool that measures, cuts and joins raw DTS audio streams (*.dts files).

Cut: as soon as you choose a source file, its size, frame size, frame count and playing time are shown. Set the start and the end with the selector below, the number boxes or the &quot;&lt;&quot; and &quot;&gt;&quot; buttons, then choose a target file and save: the target holds exactly that run of whole frames.

Join: writes several streams end to end into one file, in the order of the list; each file can be repeated as often as you like.

Cutting and joining never decode audio; they copy whole frames byte for byte. Each frame&apos;s size, sample rate and playing time are read from its own header; where no valid header is found, a frame is taken to be as long as the distance between the first two sync words, and to play for 1/93.75 s. Audio is decoded only to draw the waveform, to listen and to check a saved file.</translation>
    </message>
    <message>
        <source>WAV Files (*.wav)</source>
        <translation>WAV Files (*.wav)</translation>
    </message>
    <message>
        <source>Type a file&apos;s path and press Enter to open it, or choose it with ...</source>
        <translation>Type a file&apos;s path and press Enter to open it, or choose it with ...</translation>
    </message>
    <message>
        <source>Type the path to save to and press Enter, or choose it with ...</source>
        <translation>Type the path to save to and press Enter, or choose it with ...</translation>
    </message>
    <message>
        <source>Type a time [[H:]M:]S[.fff] (a number alone is seconds) or #N for frame N and press Enter: the marker goes to the first frame that starts at or after it</source>
        <translation>Type a time [[H:]M:]S[.fff] (a number alone is seconds) or #N for frame N and press Enter: the marker goes to the first frame that starts at or after it</translation>
    </message>
    <message>
        <source>Stop playing (Space or Escape, wherever the focus is)</source>
        <translation>Stop playing (Space or Escape, wherever the focus is)</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a time [[H:]M:]S[.fff] nor a frame #N.</source>
        <translation>&quot;%1&quot; is not a time [[H:]M:]S[.fff] nor a frame #N.</translation>
    </message>
    <message>
        <source>The source was read again; the range %1 is kept.</source>
        <translation>The source was read again; the range %1 is kept.</translation>
    </message>
    <message>
        <source>The source was read again; the range is kept by its times, now %1 (frames %2 to %3).</source>
        <translation>The source was read again; the range is kept by its times, now %1 (frames %2 to %3).</translation>
    </message>
    <message>
        <source>frame %1 at byte %2: %3</source>
        <translation>frame %1 at byte %2: %3</translation>
    </message>
    <message>
        <source>Delay (ms):</source>
        <translation>Delay (ms):</translation>
    </message>
    <message>
        <source>Save the cut delayed: after the nearest whole number of silent frames, or for a negative delay without its first frames</source>
        <translation>Save the cut delayed: after the nearest whole number of silent frames, or for a negative delay without its first frames</translation>
    </message>
    <message>
        <source>no frame left</source>
        <translation>no frame left</translation>
    </message>
    <message>
        <source>%1 ms off</source>
        <translation>%1 ms off</translation>
    </message>
    <message>
        <source>Films and containers (*.mkv *.mka *.m2ts *.mts *.ts *.vob *.mpg *.mpeg *.mp4 *.m4v *.mov *.avi)</source>
        <translation>Films and containers (*.mkv *.mka *.m2ts *.mts *.ts *.vob *.mpg *.mpeg *.mp4 *.m4v *.mov *.avi)</translation>
    </message>
    <message>
        <source>Matroska audio (*.mka)</source>
        <translation>Matroska audio (*.mka)</translation>
    </message>
    <message>
        <source>track %1 of %2</source>
        <translation>track %1 of %2</translation>
    </message>
    <message>
        <source>%1 channels</source>
        <translation>%1 channels</translation>
    </message>
    <message>
        <source>Not saved.</source>
        <translation>Not saved.</translation>
    </message>
    <message>
        <source>Repair...</source>
        <translation>Repair...</translation>
    </message>
    <message>
        <source>Write a copy with each damaged stretch and each frame the decoder rejects replaced by silence as long as it played</source>
        <translation>Write a copy with each damaged stretch and each frame the decoder rejects replaced by silence as long as it played</translation>
    </message>
    <message>
        <source>Repairing...</source>
        <translation>Repairing...</translation>
    </message>
    <message>
        <source>and %1 more lines</source>
        <translation>and %1 more lines</translation>
    </message>
    <message>
        <source>Repaired into %1:</source>
        <translation>Repaired into %1:</translation>
    </message>
    <message>
        <source>%1 DF</source>
        <comment>drop-frame time codes</comment>
        <translation>%1 DF</translation>
    </message>
    <message>
        <source>The time boxes as times [[H:]M:]S[.fff], or as video time codes HH:MM:SS:FF at a frame rate (DF: drop-frame, HH:MM:SS;FF): each cut point is then the frame boundary nearest the video frame</source>
        <translation>The time boxes as times [[H:]M:]S[.fff], or as video time codes HH:MM:SS:FF at a frame rate (DF: drop-frame, HH:MM:SS;FF): each cut point is then the frame boundary nearest the video frame</translation>
    </message>
    <message>
        <source>How far the cut point, a DTS frame boundary, lies from the video frame in the time box</source>
        <translation>How far the cut point, a DTS frame boundary, lies from the video frame in the time box</translation>
    </message>
    <message>
        <source>The source holds damaged bytes. The next save leaves them out; a repair puts silence as long as they played in their place, so that every later frame keeps its time.</source>
        <translation>The source holds damaged bytes. The next save leaves them out; a repair puts silence as long as they played in their place, so that every later frame keeps its time.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a time code HH:MM:SS:FF at %2 fps, a time [[H:]M:]S[.fff] nor a frame #N.</source>
        <translation>&quot;%1&quot; is not a time code HH:MM:SS:FF at %2 fps, a time [[H:]M:]S[.fff] nor a frame #N.</translation>
    </message>
    <message>
        <source>The start is at frame %1, %2.</source>
        <translation>The start is at frame %1, %2.</translation>
    </message>
    <message>
        <source>The end is at frame %1, %2.</source>
        <translation>The end is at frame %1, %2.</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>No quiet boundary could be found: %1</source>
        <translation>No quiet boundary could be found: %1</translation>
    </message>
    <message>
        <source>−∞ dBFS: digital silence</source>
        <translation>−∞ dBFS: digital silence</translation>
    </message>
    <message>
        <source>%1 dBFS</source>
        <translation>%1 dBFS</translation>
    </message>
    <message>
        <source>Whole</source>
        <translation>Whole</translation>
    </message>
    <message>
        <source>Show the whole stream on the waveform and the selector again (Ctrl+0); the wheel over them zooms around the pointer</source>
        <translation>Show the whole stream on the waveform and the selector again (Ctrl+0); the wheel over them zooms around the pointer</translation>
    </message>
    <message>
        <source>Snap (F8)</source>
        <translation>Snap (F8)</translation>
    </message>
    <message>
        <source>Snap (F9)</source>
        <translation>Snap (F9)</translation>
    </message>
    <message>
        <source>Move the start to the quietest frame boundary within %1 s, judged from the decoded sound, and say below how quiet it is (F8)</source>
        <translation>Move the start to the quietest frame boundary within %1 s, judged from the decoded sound, and say below how quiet it is (F8)</translation>
    </message>
    <message>
        <source>Move the end to the quietest frame boundary within %1 s, judged from the decoded sound, and say below how quiet it is (F9)</source>
        <translation>Move the end to the quietest frame boundary within %1 s, judged from the decoded sound, and say below how quiet it is (F9)</translation>
    </message>
    <message>
        <source>How loud the sound is at the boundary the marker was snapped to: the RMS of a quarter frame on each side, every channel, in dB below full scale</source>
        <translation>How loud the sound is at the boundary the marker was snapped to: the RMS of a quarter frame on each side, every channel, in dB below full scale</translation>
    </message>
    <message>
        <source>Drag a marker or the range, or press the track beside it. Keys: Left and Right a frame, with Shift a second, with Ctrl ten seconds; Page Up and Page Down a tenth; Home and End; Tab to the other marker. The wheel zooms around the pointer; Ctrl+0 shows the whole stream</source>
        <translation>Drag a marker or the range, or press the track beside it. Keys: Left and Right a frame, with Shift a second, with Ctrl ten seconds; Page Up and Page Down a tenth; Home and End; Tab to the other marker. The wheel zooms around the pointer; Ctrl+0 shows the whole stream</translation>
    </message>
    <message>
        <source>The wheel zooms the selector&apos;s view around the pointer; Ctrl+0 shows the whole stream</source>
        <translation>The wheel zooms the selector&apos;s view around the pointer; Ctrl+0 shows the whole stream</translation>
    </message>
    <message>
        <source>Seamless</source>
        <translation>Seamless</translation>
    </message>
    <message>
        <source>Write once the frames that repeat, byte for byte, at the end of one file and the start of the next (as the pieces of a seamless disc do), and fill with silent frames a gap that film tracks&apos; times tell</source>
        <translation>Write once the frames that repeat, byte for byte, at the end of one file and the start of the next (as the pieces of a seamless disc do), and fill with silent frames a gap that film tracks&apos; times tell</translation>
    </message>
    <message>
        <source>The seams of the join:</source>
        <translation>The seams of the join:</translation>
    </message>
    <message>
        <source>The source holds damaged bytes, which the save left out: what follows them plays early. A repair of the source puts silence as long as they played in their place; cut the repaired source to keep every frame&apos;s time.</source>
        <translation>The source holds damaged bytes, which the save left out: what follows them plays early. A repair of the source puts silence as long as they played in their place; cut the repaired source to keep every frame&apos;s time.</translation>
    </message>
</context>
<context>
    <name>TSaveOptions</name>
    <message>
        <source>Save as...</source>
        <translation>Save as...</translation>
    </message>
    <message>
        <source>as source</source>
        <translation>as source</translation>
    </message>
    <message>
        <source>DTS-CD WAV</source>
        <translation>DTS-CD WAV</translation>
    </message>
    <message>
        <source>Core only</source>
        <translation>Core only</translation>
    </message>
    <message>
        <source>Leave out every frame&apos;s DTS-HD extension: the core alone plays on every DTS player</source>
        <translation>Leave out every frame&apos;s DTS-HD extension: the core alone plays on every DTS player</translation>
    </message>
    <message>
        <source>Matroska audio</source>
        <translation>Matroska audio</translation>
    </message>
    <message>
        <source>How the frames are packed in the target, or a DTS CD&apos;s WAV file: 14-bit little-endian frames in slots of 4 bytes a sample, at 44100 Hz; or an audio-only Matroska file (.mka) of the frames</source>
        <translation>How the frames are packed in the target, or a DTS CD&apos;s WAV file: 14-bit little-endian frames in slots of 4 bytes a sample, at 44100 Hz; or an audio-only Matroska file (.mka) of the frames</translation>
    </message>
</context>
<context>
    <name>TSplitDialog</name>
    <message>
        <source>Split</source>
        <translation>Split</translation>
    </message>
    <message>
        <source>At:</source>
        <translation>At:</translation>
    </message>
    <message>
        <source>Every:</source>
        <translation>Every:</translation>
    </message>
    <message>
        <source>Chapters:</source>
        <translation>Chapters:</translation>
    </message>
    <message>
        <source>an OGM chapter file, Matroska XML chapters or a CUE sheet</source>
        <translation>an OGM chapter file, Matroska XML chapters or a CUE sheet</translation>
    </message>
    <message>
        <source>The parts&apos; names: %02d stands for the part&apos;s number, 01, 02, ...</source>
        <translation>The parts&apos; names: %02d stands for the part&apos;s number, 01, 02, ...</translation>
    </message>
    <message>
        <source>Names:</source>
        <translation>Names:</translation>
    </message>
    <message>
        <source>Part</source>
        <translation>Part</translation>
    </message>
    <message>
        <source>Frames</source>
        <translation>Frames</translation>
    </message>
    <message>
        <source>Starts at (s)</source>
        <translation>Starts at (s)</translation>
    </message>
    <message>
        <source>Asked (s)</source>
        <translation>Asked (s)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Chapter file</source>
        <translation>Chapter file</translation>
    </message>
    <message>
        <source>Chapter files (*.txt *.xml *.cue);;All files (*)</source>
        <translation>Chapter files (*.txt *.xml *.cue);;All files (*)</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a positive frame count or time.</source>
        <translation>&apos;%1&apos; is not a positive frame count or time.</translation>
    </message>
    <message>
        <source>The names need exactly one number such as %02d (%% for a percent sign).</source>
        <translation>The names need exactly one number such as %02d (%% for a percent sign).</translation>
    </message>
    <message>
        <source>No boundary falls inside the stream.</source>
        <translation>No boundary falls inside the stream.</translation>
    </message>
    <message>
        <source>times, such as 10:00, 21:30.5 or 45 (seconds); #N for frame N</source>
        <translation>times, such as 10:00, 21:30.5 or 45 (seconds); #N for frame N</translation>
    </message>
    <message>
        <source>a time, such as 5:00 or 300 (seconds); #N for N frames</source>
        <translation>a time, such as 5:00 or 300 (seconds); #N for N frames</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a time [[H:]M:]S[.fff] nor a frame #N.</source>
        <translation>&apos;%1&apos; is not a time [[H:]M:]S[.fff] nor a frame #N.</translation>
    </message>
    <message>
        <source>Moved by (ms)</source>
        <translation>Moved by (ms)</translation>
    </message>
</context>
<context>
    <name>TTrackChooser</name>
    <message>
        <source>Choose a DTS track</source>
        <translation>Choose a DTS track</translation>
    </message>
    <message>
        <source>%1 holds %2 DTS tracks. Which one do you want to open?</source>
        <translation>%1 holds %2 DTS tracks. Which one do you want to open?</translation>
    </message>
    <message>
        <source>Track</source>
        <translation>Track</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>Channels</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Duration</translation>
    </message>
</context>
</TS>
