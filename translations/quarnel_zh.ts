<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="zh_CN">
<context>
    <name>Message</name>
    <message>
        <source>File not found</source>
        <translation>找不到文件</translation>
    </message>
    <message>
        <source>Invalid filename</source>
        <translation>文件名无效</translation>
    </message>
    <message>
        <source>Too many open files</source>
        <translation>打开的文件过多</translation>
    </message>
    <message>
        <source>File access denied</source>
        <translation>拒绝访问文件</translation>
    </message>
    <message>
        <source>Disk full</source>
        <translation>磁盘已满</translation>
    </message>
    <message>
        <source>File too large</source>
        <translation>文件过大</translation>
    </message>
    <message>
        <source>File exists</source>
        <translation>文件已存在</translation>
    </message>
    <message>
        <source>Broken pipe</source>
        <translation>管道已断开</translation>
    </message>
    <message>
        <source>Is a folder</source>
        <translation>这是一个文件夹</translation>
    </message>
    <message>
        <source>I/O error %1</source>
        <translation>I/O 错误 %1</translation>
    </message>
    <message>
        <source>Read beyond end of file</source>
        <translation>读取超出文件末尾</translation>
    </message>
    <message>
        <source>No such file (the file name given is empty)</source>
        <translation>没有这个文件（给出的文件名为空）</translation>
    </message>
    <message>
        <source>Not a DTS stream: the file is empty</source>
        <translation>不是 DTS 音频流：文件是空的</translation>
    </message>
    <message>
        <source>Not a DTS stream: no frame header in its first 64 KiB, and its first byte is not 0x7F</source>
        <translation>不是 DTS 音频流：前 64 KiB 中没有帧头，第一个字节也不是 0x7F</translation>
    </message>
    <message>
        <source>Not a DTS stream: there is no second sync word, so no frame size</source>
        <translation>不是 DTS 音频流：没有第二个同步字，因此没有帧大小</translation>
    </message>
    <message>
        <source>Is a folder, not a stream</source>
        <translation>这是一个文件夹，不是音频流</translation>
    </message>
    <message>
        <source>A pipe can&apos;t be measured: save it to a file first</source>
        <translation>管道无法测量：请先把它保存为文件</translation>
    </message>
    <message>
        <source>Too many frames: %1 (at most %2 are supported)</source>
        <translation>帧数过多：%1（最多支持 %2 帧）</translation>
    </message>
    <message>
        <source>No frame starts at byte %1 (frame %2): the file has changed since it was measured, or is damaged there</source>
        <translation>第 %1 字节处（第 %2 帧）不是一帧的开头：文件在测量后已被修改，或者此处已损坏</translation>
    </message>
    <message>
        <source>The packing changes at byte %1 (frame %2), from %3 to %4: frames of two packings can&apos;t be written together</source>
        <translation>封装格式在第 %1 字节处（第 %2 帧）由 %3 变为 %4：两种封装格式的帧不能写在一起</translation>
    </message>
    <message>
        <source>The file has changed since it was measured: nothing was written, and it is measured again</source>
        <translation>文件在测量后已被修改：没有写入任何内容，正在重新测量</translation>
    </message>
    <message>
        <source>The file changed while it was read: nothing was written</source>
        <translation>文件在读取过程中被修改：没有写入任何内容</translation>
    </message>
    <message>
        <source>Invalid frame range</source>
        <translation>帧范围无效</translation>
    </message>
    <message>
        <source>The joined file would be too large</source>
        <translation>合并后的文件会过大</translation>
    </message>
    <message>
        <source>No frame header was found, so the frames and their cores are unknown</source>
        <translation>没有找到帧头，因此不知道其中的帧和它们的核心</translation>
    </message>
    <message>
        <source>No frame header was found, so its frames can&apos;t go into a WAV file</source>
        <translation>没有找到帧头，因此其中的帧不能放进 WAV 文件</translation>
    </message>
    <message>
        <source>The frames are too large for a WAV file (4 GiB at most)</source>
        <translation>这些帧对 WAV 文件来说太大（最多 4 GiB）</translation>
    </message>
    <message>
        <source>A DTS CD holds 44100 Hz streams only; this one is %1 Hz</source>
        <translation>DTS CD 只能容纳 44100 Hz 的音频流；这个音频流是 %1 Hz</translation>
    </message>
    <message>
        <source>No frame header was found, so the stream&apos;s sample rate is unknown: a DTS CD needs a 44100 Hz stream</source>
        <translation>没有找到帧头，因此不知道音频流的采样率：DTS CD 需要 44100 Hz 的音频流</translation>
    </message>
    <message>
        <source>A DTS CD holds 44100 Hz streams only; the frame at byte %2 is %1 Hz</source>
        <translation>DTS CD 只能容纳 44100 Hz 的音频流；第 %2 字节处的帧是 %1 Hz</translation>
    </message>
    <message>
        <source>The frame at byte %1 takes %2 bytes in %3 packing, more than its slot of %4 bytes</source>
        <translation>第 %1 字节处的帧以 %3 封装占 %2 字节，超过了它的 %4 字节槽位</translation>
    </message>
    <message>
        <source>The frame at byte %1 takes %2 bytes in %3 packing, more than its slot of %4 bytes: the bit rate is too high for a DTS CD</source>
        <translation>第 %1 字节处的帧以 %3 封装占 %2 字节，超过了它的 %4 字节槽位：码率对 DTS CD 来说太高</translation>
    </message>
    <message>
        <source>The frame at byte %1 is %2 bytes long, an odd number, which 16-bit little-endian packing cannot hold</source>
        <translation>第 %1 字节处的帧长 %2 字节，是奇数，16 位小端序封装无法容纳</translation>
    </message>
    <message>
        <source>A slot of %1 bytes is not a whole number of 16-bit words, which %2 packing needs</source>
        <translation>%1 字节的槽位不是整数个 16 位字，而 %2 封装需要如此</translation>
    </message>
    <message>
        <source>A slot of %1 bytes is larger than a frame may take (%2 bytes at most)</source>
        <translation>%1 字节的槽位超过了一帧可占的大小（最多 %2 字节）</translation>
    </message>
    <message>
        <source>A part may not replace the stream being split</source>
        <translation>分段不能替换正在分割的音频流</translation>
    </message>
    <message>
        <source>Two parts name one file, %1</source>
        <translation>两个分段指向同一个文件：%1</translation>
    </message>
    <message>
        <source>No such folder: %1</source>
        <translation>没有这个文件夹：%1</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid repeat count</source>
        <translation>“%1”不是有效的重复次数</translation>
    </message>
    <message>
        <source>Line %1: &apos;%2&apos; is not a chapter time</source>
        <translation>第 %1 行：“%2”不是章节时间</translation>
    </message>
    <message>
        <source>No chapters found: not an OGM chapter file, Matroska XML chapters or a CUE sheet</source>
        <translation>没有找到章节：不是 OGM 章节文件、Matroska XML 章节或 CUE 文件</translation>
    </message>
    <message>
        <source>Is a folder: name a file to write.</source>
        <translation>这是一个文件夹：请指定要写入的文件。</translation>
    </message>
    <message>
        <source>Its second sync word is its last four bytes: no frame follows it.</source>
        <translation>它的第二个同步字是最后四个字节：后面没有帧。</translation>
    </message>
    <message>
        <source>Nothing was written.</source>
        <translation>没有写入任何内容。</translation>
    </message>
    <message>
        <source>Nothing was written. With --full every frame is read first, and damaged frames are left out.</source>
        <translation>没有写入任何内容。使用 --full 会先读取每一帧，并略去损坏的帧。</translation>
    </message>
    <message>
        <source>Nothing was written. Every frame has been read again, and the next save leaves the damaged ones out.</source>
        <translation>没有写入任何内容。已重新读取每一帧，下次保存会略去损坏的帧。</translation>
    </message>
    <message>
        <source>%1 bytes before the first frame</source>
        <translation>第一帧前有 %1 个字节</translation>
    </message>
    <message>
        <source>%1 byte before the first frame</source>
        <translation>第一帧前有 %1 个字节</translation>
    </message>
    <message>
        <source>damaged frame at byte %1</source>
        <translation>第 %1 字节处有损坏的帧</translation>
    </message>
    <message>
        <source>partial frame at byte %1</source>
        <translation>第 %1 字节处有不完整的帧</translation>
    </message>
    <message>
        <source>sample rate changes from %1 Hz to %2 Hz at byte %3</source>
        <translation>采样率在第 %3 字节处由 %1 Hz 变为 %2 Hz</translation>
    </message>
    <message>
        <source>channels change from %1 to %2 at byte %3</source>
        <translation>声道在第 %3 字节处由 %1 变为 %2</translation>
    </message>
    <message>
        <source>packing changes from %1 to %2 at byte %3</source>
        <translation>封装格式在第 %3 字节处由 %1 变为 %2</translation>
    </message>
    <message>
        <source>packings differ (%1 and %2)</source>
        <translation>封装格式不同（%1 和 %2）</translation>
    </message>
    <message>
        <source>sample rates differ (%1 Hz and %2 Hz)</source>
        <translation>采样率不同（%1 Hz 和 %2 Hz）</translation>
    </message>
    <message>
        <source>channels differ (%1 and %2)</source>
        <translation>声道不同（%1 和 %2）</translation>
    </message>
    <message>
        <source>profiles differ (%1 and %2)</source>
        <translation>规格不同（%1 和 %2）</translation>
    </message>
    <message>
        <source>%1 frames</source>
        <translation>%1 帧</translation>
    </message>
    <message>
        <source>%1 frame</source>
        <translation>%1 帧</translation>
    </message>
    <message>
        <source>%1-bit</source>
        <translation>%1 位</translation>
    </message>
    <message>
        <source>core %1</source>
        <translation>核心 %1</translation>
    </message>
    <message>
        <source>%1 Hz</source>
        <translation>%1 Hz</translation>
    </message>
    <message>
        <source>frame sizes vary</source>
        <translation>帧大小不一</translation>
    </message>
    <message>
        <source>frames padded to %1 bytes</source>
        <translation>帧补零至 %1 字节</translation>
    </message>
    <message>
        <source>in a WAV file</source>
        <translation>装在 WAV 文件中</translation>
    </message>
    <message>
        <source>%1 more problems</source>
        <translation>另有 %1 个问题</translation>
    </message>
    <message>
        <source>%1 more problem</source>
        <translation>另有 %1 个问题</translation>
    </message>
    <message>
        <source>16-bit big-endian</source>
        <translation>16 位大端序</translation>
    </message>
    <message>
        <source>16-bit little-endian</source>
        <translation>16 位小端序</translation>
    </message>
    <message>
        <source>14-bit big-endian</source>
        <translation>14 位大端序</translation>
    </message>
    <message>
        <source>14-bit little-endian</source>
        <translation>14 位小端序</translation>
    </message>
    <message>
        <source>user-defined</source>
        <translation>自定义</translation>
    </message>
    <message>
        <source>, </source>
        <translation>，</translation>
    </message>
    <message>
        <source>Line %1: &apos;%2&apos; comes before the chapter above it</source>
        <translation>第 %1 行：“%2”早于上一个章节</translation>
    </message>
    <message>
        <source>Too large for a chapter file (more than %1 MiB)</source>
        <translation>对章节文件来说太大（超过 %1 MiB）</translation>
    </message>
    <message>
        <source>The stream&apos;s frames have no DTS core, so no silent frame can be made</source>
        <translation>音频流的帧没有 DTS 核心，因此无法生成静音帧</translation>
    </message>
    <message>
        <source>The stream&apos;s channel arrangement (%1) is user-defined, so no silent frame can be made for it</source>
        <translation>音频流的声道排列（%1）是自定义的，因此无法为它生成静音帧</translation>
    </message>
    <message>
        <source>The stream&apos;s frames carry an extension (type %1) that a silent frame cannot match</source>
        <translation>音频流的帧带有静音帧无法匹配的扩展（类型 %1）</translation>
    </message>
    <message>
        <source>The stream&apos;s frames are %1 bytes long; a silent frame for them needs %2 bytes</source>
        <translation>音频流的帧长 %1 字节；为它们生成的静音帧需要 %2 字节</translation>
    </message>
    <message>
        <source>The stream&apos;s cores are %1 bytes long, an odd number: a silent frame of its core alone cannot stand in 16-bit little-endian packing</source>
        <translation>音频流的核心长 %1 字节，是奇数：只含核心的静音帧无法采用 16 位小端序封装</translation>
    </message>
    <message>
        <source>Neither a DTS stream nor a container that holds one</source>
        <translation>既不是 DTS 音频流，也不是装有 DTS 音频流的容器</translation>
    </message>
    <message>
        <source>The container holds no DTS track</source>
        <translation>容器中没有 DTS 音轨</translation>
    </message>
    <message>
        <source>The container has no audio track %1 (it has %2)</source>
        <translation>容器中没有音轨 %1（它有 %2 条音轨）</translation>
    </message>
    <message>
        <source>Audio track %1 is not DTS</source>
        <translation>音轨 %1 不是 DTS</translation>
    </message>
    <message>
        <source>The container is damaged or cut short at byte %1</source>
        <translation>容器在第 %1 字节处损坏或被截断</translation>
    </message>
    <message>
        <source>The DTS packet %1 at %2 s (byte %3) has no valid DTS frame header</source>
        <translation>位于 %2 秒（第 %3 字节）的 DTS 数据包 %1 没有有效的 DTS 帧头</translation>
    </message>
    <message>
        <source>The DTS packet %1 at %2 s (byte %3) holds %4 bytes, but its frame header gives %5</source>
        <translation>位于 %2 秒（第 %3 字节）的 DTS 数据包 %1 有 %4 字节，但它的帧头给出的是 %5 字节</translation>
    </message>
    <message>
        <source>Its audio tracks: %1</source>
        <translation>它的音轨：%1</translation>
    </message>
    <message>
        <source>Its audio track: %1</source>
        <translation>它的音轨：%1</translation>
    </message>
    <message>
        <source>It has no audio track</source>
        <translation>它没有音轨</translation>
    </message>
    <message>
        <source>A delay of %1 ms leaves out every frame: there are %2</source>
        <translation>%1 毫秒的延迟会去掉所有帧：共有 %2 帧</translation>
    </message>
    <message>
        <source>A length of %1 s holds no whole frame</source>
        <translation>%1 秒的长度容不下一个完整的帧</translation>
    </message>
    <message>
        <source>%1 gaps are given for %2 seams: give one for each seam, or one for all</source>
        <translation>为 %2 个接缝给出了 %1 个间隙：请为每个接缝各给一个，或为全部给一个</translation>
    </message>
    <message>
        <source>%1 silent frames written before the stream: a delay of %2 ms (%3 ms asked, %4 ms remaining)</source>
        <translation>在音频流前写入 %1 个静音帧：延迟 %2 毫秒（要求 %3 毫秒，余差 %4 毫秒）</translation>
    </message>
    <message>
        <source>%1 silent frame written before the stream: a delay of %2 ms (%3 ms asked, %4 ms remaining)</source>
        <translation>在音频流前写入 %1 个静音帧：延迟 %2 毫秒（要求 %3 毫秒，余差 %4 毫秒）</translation>
    </message>
    <message>
        <source>%1 frames left out at the start: a delay of %2 ms (%3 ms asked, %4 ms remaining)</source>
        <translation>开头去掉 %1 帧：延迟 %2 毫秒（要求 %3 毫秒，余差 %4 毫秒）</translation>
    </message>
    <message>
        <source>%1 frame left out at the start: a delay of %2 ms (%3 ms asked, %4 ms remaining)</source>
        <translation>开头去掉 %1 帧：延迟 %2 毫秒（要求 %3 毫秒，余差 %4 毫秒）</translation>
    </message>
    <message>
        <source>%1 silent frames written at the end: %2 s long (%3 s asked, %4 ms remaining)</source>
        <translation>在末尾写入 %1 个静音帧：长 %2 秒（要求 %3 秒，余差 %4 毫秒）</translation>
    </message>
    <message>
        <source>%1 silent frame written at the end: %2 s long (%3 s asked, %4 ms remaining)</source>
        <translation>在末尾写入 %1 个静音帧：长 %2 秒（要求 %3 秒，余差 %4 毫秒）</translation>
    </message>
    <message>
        <source>%1 frames left out at the end: %2 s long (%3 s asked, %4 ms remaining)</source>
        <translation>末尾去掉 %1 帧：长 %2 秒（要求 %3 秒，余差 %4 毫秒）</translation>
    </message>
    <message>
        <source>%1 frame left out at the end: %2 s long (%3 s asked, %4 ms remaining)</source>
        <translation>末尾去掉 %1 帧：长 %2 秒（要求 %3 秒，余差 %4 毫秒）</translation>
    </message>
    <message>
        <source>%2: %1 silent frames for %3 damaged bytes at byte %4</source>
        <translation>%2：%1 个静音帧替代第 %4 字节处的 %3 个损坏字节</translation>
    </message>
    <message>
        <source>%2: %1 silent frame for %3 damaged bytes at byte %4</source>
        <translation>%2：%1 个静音帧替代第 %4 字节处的 %3 个损坏字节</translation>
    </message>
    <message>
        <source>%2: %1 silent frames for frames %3 to %4, which the decoder rejects: %5</source>
        <translation>%2：%1 个静音帧替代解码器拒绝的第 %3 至 %4 帧：%5</translation>
    </message>
    <message>
        <source>%2: %1 silent frame for frame %3, which the decoder rejects: %5</source>
        <translation>%2：%1 个静音帧替代解码器拒绝的第 %3 帧：%5</translation>
    </message>
    <message>
        <source>Nothing to replace: no damaged bytes, and the decoder rejects no frame</source>
        <translation>无需替换：没有损坏的字节，解码器也未拒绝任何帧</translation>
    </message>
    <message>
        <source>Seam %2 (%3, %4): %1 repeated frames written once</source>
        <translation>接缝 %2（%3，%4）：%1 个重复帧只写入一次</translation>
    </message>
    <message>
        <source>Seam %2 (%3, %4): %1 repeated frame written once</source>
        <translation>接缝 %2（%3，%4）：%1 个重复帧只写入一次</translation>
    </message>
    <message>
        <source>Seam %2: %1 silent frames for a gap of %3 ms (%4 ms remaining)</source>
        <translation>接缝 %2：%1 个静音帧填补 %3 毫秒的间隙（余差 %4 毫秒）</translation>
    </message>
    <message>
        <source>Seam %2: %1 silent frame for a gap of %3 ms (%4 ms remaining)</source>
        <translation>接缝 %2：%1 个静音帧填补 %3 毫秒的间隙（余差 %4 毫秒）</translation>
    </message>
    <message>
        <source>%2 at %3 fps: frame %1, which starts at %4 s (%5 ms from the picture)</source>
        <translation>%2（%3 fps）：第 %1 帧，始于 %4 秒（与画面相差 %5 毫秒）</translation>
    </message>
    <message>
        <source>The %1 silent frames carry the core of the DTS-HD stream only: they play at core quality</source>
        <translation>这 %1 个静音帧只含 DTS-HD 音频流的核心：以核心音质播放</translation>
    </message>
    <message>
        <source>The silent frame carries the core of the DTS-HD stream only: it plays at core quality</source>
        <translation>这个静音帧只含 DTS-HD 音频流的核心：以核心音质播放</translation>
    </message>
    <message>
        <source>in packet %1 at %2 s (byte %3 of the container)</source>
        <translation>位于第 %1 个数据包，%2 秒处（容器的第 %3 字节）</translation>
    </message>
    <message>
        <source>starts %1 ms after the video</source>
        <translation>比视频晚 %1 毫秒开始</translation>
    </message>
    <message>
        <source>starts %1 ms before the video</source>
        <translation>比视频早 %1 毫秒开始</translation>
    </message>
    <message>
        <source>starts %1 ms after the file&apos;s first packet</source>
        <translation>比文件的第一个数据包晚 %1 毫秒开始</translation>
    </message>
    <message>
        <source>A Matroska file holds the frames in 16-bit big-endian packing: they can&apos;t be repacked, padded or put in a WAV file there</source>
        <translation>Matroska 文件以 16 位大端封装保存帧：其中的帧不能重新封装、填充或放入 WAV 文件</translation>
    </message>
    <message>
        <source>A device can&apos;t be measured: save it to a file first</source>
        <translation>设备无法测量：请先把它保存为文件</translation>
    </message>
    <message>
        <source>The frame at byte %1 (frame %2) is %3 bytes long, not %4 as measured: the file has changed since it was measured, or is damaged there</source>
        <translation>第 %1 字节处的帧（第 %2 帧）长 %3 字节，而不是测量时的 %4 字节：文件在测量后已被修改，或者此处已损坏</translation>
    </message>
    <message>
        <source>%1 silent frames in all: the repaired stream has %2 frames, playing %3 s</source>
        <translation>共 %1 个静音帧：修复后的流有 %2 帧，播放 %3 秒</translation>
    </message>
    <message>
        <source>%1 silent frame in all: the repaired stream has %2 frames, playing %3 s</source>
        <translation>共 %1 个静音帧：修复后的流有 %2 帧，播放 %3 秒</translation>
    </message>
    <message>
        <source>The new file is written in the folder %1 first, and that folder can&apos;t be written to: choose a folder you may write to, or get the right to write to this one.</source>
        <translation>新文件先写在文件夹 %1 中，而该文件夹无法写入：请选择一个可以写入的文件夹，或取得写入此文件夹的权限。</translation>
    </message>
</context>
<context>
    <name>TApplication</name>
    <message>
        <source>Unknown error.</source>
        <translation>未知错误。</translation>
    </message>
    <message>
        <source>.</source>
        <comment>the full stop that ends an error message</comment>
        <translation>。</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>按整帧切割 · 合并</source>
        <translation>按整帧切割 · 合并</translation>
    </message>
    <message>
        <source>DTS 音频流工具</source>
        <translation>DTS 音频流工具</translation>
    </message>
    <message>
        <source>Please wait...</source>
        <translation>请稍候...</translation>
    </message>
    <message>
        <source>DTS Files (*.dts)</source>
        <translation>DTS 文件 (*.dts)</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>所有文件 (*)</translation>
    </message>
    <message>
        <source>大小(bytes)：</source>
        <translation>大小(bytes)：</translation>
    </message>
    <message>
        <source>样本大小(bytes)：</source>
        <translation>帧大小(bytes)：</translation>
    </message>
    <message>
        <source>样本：</source>
        <translation>帧：</translation>
    </message>
    <message>
        <source>时间：</source>
        <translation>时间：</translation>
    </message>
    <message>
        <source>Quarnel v1.0 Ostrival汉化版</source>
        <translation>Quarnel v1.0 Ostrival汉化版</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>准备就绪...</source>
        <translation>准备就绪...</translation>
    </message>
    <message>
        <source>切割</source>
        <translation>切割</translation>
    </message>
    <message>
        <source>合并</source>
        <translation>合并</translation>
    </message>
    <message>
        <source>关于软件</source>
        <translation>关于软件</translation>
    </message>
    <message>
        <source>DTS 源文件：</source>
        <translation>DTS 源文件：</translation>
    </message>
    <message>
        <source>DTS 目标文件：</source>
        <translation>DTS 目标文件：</translation>
    </message>
    <message>
        <source>源文件信息:</source>
        <translation>源文件信息:</translation>
    </message>
    <message>
        <source>目标文件信息：</source>
        <translation>目标文件信息：</translation>
    </message>
    <message>
        <source>切割：</source>
        <translation>切割：</translation>
    </message>
    <message>
        <source>起始位置</source>
        <translation>起始位置</translation>
    </message>
    <message>
        <source>结束位置</source>
        <translation>结束位置</translation>
    </message>
    <message>
        <source>移动</source>
        <translation>移动</translation>
    </message>
    <message>
        <source>保存剪辑文件</source>
        <translation>保存剪辑文件(&amp;S)</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>序号</translation>
    </message>
    <message>
        <source>文件名称</source>
        <translation>文件名称</translation>
    </message>
    <message>
        <source>文件大小</source>
        <translation>文件大小</translation>
    </message>
    <message>
        <source>样本大小</source>
        <translation>帧大小</translation>
    </message>
    <message>
        <source>样本</source>
        <translation>帧</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>连接：</source>
        <translation>连接：</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>清除(&amp;L)</translation>
    </message>
    <message>
        <source>添加文件</source>
        <translation>添加文件(&amp;A)</translation>
    </message>
    <message>
        <source>删除文件</source>
        <translation>删除文件(&amp;R)</translation>
    </message>
    <message>
        <source>往上</source>
        <translation>往上(&amp;U)</translation>
    </message>
    <message>
        <source>往下</source>
        <translation>往下(&amp;D)</translation>
    </message>
    <message>
        <source>重复次数</source>
        <translation>重复次数</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>确定(&amp;P)</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>保存(&amp;S)</translation>
    </message>
    <message>
        <source>打开DTS文件</source>
        <translation>打开DTS文件</translation>
    </message>
    <message>
        <source>目标文件名称</source>
        <translation>目标文件名称</translation>
    </message>
    <message>
        <source>目标文件.dts</source>
        <translation>目标文件.dts</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>File Exists - Overwrite?</source>
        <translation>文件已存在，是否覆盖？</translation>
    </message>
    <message>
        <source>Cancelled.</source>
        <translation>已取消</translation>
    </message>
    <message>
        <source>Please Wait...</source>
        <translation>请稍候...</translation>
    </message>
    <message>
        <source>Ready...</source>
        <translation>准备就绪...</translation>
    </message>
    <message>
        <source>These streams can&apos;t be joined: %1. Nothing could read the joined stream.</source>
        <translation>这些流无法合并：%1。合并后的流将无法读取。</translation>
    </message>
    <message>
        <source>These streams differ: %1. The joined stream may not play well. Join them anyway?</source>
        <translation>这些流不一致：%1。合并后的流可能无法正常播放。仍要合并吗？</translation>
    </message>
    <message>
        <source>Hours:minutes:seconds:milliseconds, and in brackets the picture within the second at 25 pictures a second</source>
        <translation>时:分:秒:毫秒，括号内是该秒中的画面序号（每秒 25 幅画面）</translation>
    </message>
    <message>
        <source>Add files (Ctrl+O)</source>
        <translation>添加文件 (Ctrl+O)</translation>
    </message>
    <message>
        <source>Save the join (Ctrl+S)</source>
        <translation>保存合并的文件 (Ctrl+S)</translation>
    </message>
    <message>
        <source>Remove the selected file from the list (Delete)</source>
        <translation>从列表中删除选中的文件 (Delete)</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1（%2）</translation>
    </message>
    <message>
        <source>Left out, as they hold no stream: %1</source>
        <translation>以下文件不含音频流，未加入：%1</translation>
    </message>
    <message>
        <source>, </source>
        <translation>，</translation>
    </message>
    <message>
        <source>Joined: %1 frames
%2
%3</source>
        <translation>合并后：%1 帧
%2
%3</translation>
    </message>
    <message>
        <source>Is a folder.</source>
        <translation>这是一个文件夹。</translation>
    </message>
    <message>
        <source>This file is also a source of what is saved.</source>
        <translation>这个文件也是要保存的内容的来源。</translation>
    </message>
    <message>
        <source>Saved %1 frame (%2) to %3.</source>
        <translation>已将 %1 帧（%2）保存到 %3。</translation>
    </message>
    <message>
        <source>Saved %1 frames (%2) to %3.</source>
        <translation>已将 %1 帧（%2）保存到 %3。</translation>
    </message>
    <message>
        <source>Choose the source (Ctrl+O)</source>
        <translation>选择源文件 (Ctrl+O)</translation>
    </message>
    <message>
        <source>Save the cut (Ctrl+S)</source>
        <translation>保存剪辑文件 (Ctrl+S)</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 字节</translation>
    </message>
    <message>
        <source>Split...</source>
        <translation>分割...</translation>
    </message>
    <message>
        <source>Split the source into parts at times or chapters</source>
        <translation>按时间或章节把源文件分割成几段</translation>
    </message>
    <message>
        <source>Saved %1 part.</source>
        <translation>已保存 %1 段。</translation>
    </message>
    <message>
        <source>Saved %1 parts.</source>
        <translation>已保存 %1 段。</translation>
    </message>
    <message>
        <source>m:s.fff</source>
        <translation>分:秒.毫秒</translation>
    </message>
    <message>
        <source>Click or drag to put the marker on a frame; the wheel zooms</source>
        <translation>单击或拖动把标记放到某一帧上；滚轮缩放</translation>
    </message>
    <message>
        <source>Play the start (F5)</source>
        <translation>播放开头 (F5)</translation>
    </message>
    <message>
        <source>Play the end (F6)</source>
        <translation>播放结尾 (F6)</translation>
    </message>
    <message>
        <source>Play the cut (F7)</source>
        <translation>播放剪辑 (F7)</translation>
    </message>
    <message>
        <source>Stop (Space)</source>
        <translation>停止 (空格)</translation>
    </message>
    <message>
        <source>Check the saved file</source>
        <translation>检查保存的文件</translation>
    </message>
    <message>
        <source>After a save, decode every frame of the saved file and report those the decoder rejects</source>
        <translation>保存后解码所保存文件的每一帧，并列出解码器拒绝的帧</translation>
    </message>
    <message>
        <source>No audio output device was found.</source>
        <translation>没有找到音频输出设备。</translation>
    </message>
    <message>
        <source>The audio output cannot play this stream&apos;s sample rate.</source>
        <translation>音频输出设备无法播放此流的采样率。</translation>
    </message>
    <message>
        <source>Play the first %1 seconds of the cut (F5)</source>
        <translation>播放剪辑的前 %1 秒 (F5)</translation>
    </message>
    <message>
        <source>Play the last %1 seconds of the cut (F6)</source>
        <translation>播放剪辑的最后 %1 秒 (F6)</translation>
    </message>
    <message>
        <source>No audio output device was found, so nothing can be played.</source>
        <translation>没有找到音频输出设备，无法播放。</translation>
    </message>
    <message>
        <source>Checking the saved file...</source>
        <translation>正在检查保存的文件...</translation>
    </message>
    <message>
        <source>The saved file passed the check: its %1 frames decoded.</source>
        <translation>保存的文件通过检查：%1 帧全部解码成功。</translation>
    </message>
    <message>
        <source>The saved file failed the check.</source>
        <translation>保存的文件未通过检查。</translation>
    </message>
    <message>
        <source>The decoder rejected %1 of the saved file&apos;s %2 frames:</source>
        <translation>解码器拒绝了保存文件 %2 帧中的 %1 帧：</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>另有 %1 帧</translation>
    </message>
    <message>
        <source>The saved file holds damaged bytes or a partial frame.</source>
        <translation>保存的文件含有损坏的字节或不完整的帧。</translation>
    </message>
    <message>
        <source>The detail strip could not be shown: %1</source>
        <translation>无法显示帧细节：%1</translation>
    </message>
    <message>
        <source>The waveform could not be shown: %1</source>
        <translation>无法显示波形：%1</translation>
    </message>
    <message>
        <source>Play the whole cut (F7); Space or Escape stops</source>
        <translation>播放整个剪辑 (F7)；空格键或 Esc 键停止</translation>
    </message>
    <message>
        <source>Quarnel v1.0

Quarnel 是测量、切割和合并原始 DTS 音频流（*.dts 文件）的小工具。

切割：选择源文件后，立即显示它的大小、样本大小、样本数和播放时间。用下面的滑块、数字框或“&lt;”“&gt;”按钮选定起始和结束位置，再选择目标文件并保存，目标文件就是这一段完整的样本。

合并：把若干个音频流按列表的顺序首尾相接写入一个文件，每个文件可以重复多次。

切割和合并不解码音频，只按整帧复制字节：每一帧的大小、采样率和时长都读自它自己的帧头；读不到有效帧头时，帧的大小取前两个同步字之间的距离，播放速度按每秒 93.75 帧计算。音频只在显示波形、试听和检查保存的文件时才解码。

Quarnel v1.0 Ostrival汉化版</source>
        <translation>Quarnel v1.0

Quarnel 是测量、切割和合并原始 DTS 音频流（*.dts 文件）的小工具。

切割：选择源文件后，立即显示它的大小、样本大小、样本数和播放时间。用下面的滑块、数字框或“&lt;”“&gt;”按钮选定起始和结束位置，再选择目标文件并保存，目标文件就是这一段完整的样本。

合并：把若干个音频流按列表的顺序首尾相接写入一个文件，每个文件可以重复多次。

切割和合并不解码音频，只按整帧复制字节：每一帧的大小、采样率和时长都读自它自己的帧头；读不到有效帧头时，帧的大小取前两个同步字之间的距离，播放速度按每秒 93.75 帧计算。音频只在显示波形、试听和检查保存的文件时才解码。

Quarnel v1.0 Ostrival汉化版</translation>
    </message>
    <message>
        <source>WAV Files (*.wav)</source>
        <translation>WAV 文件 (*.wav)</translation>
    </message>
    <message>
        <source>Type a file&apos;s path and press Enter to open it, or choose it with ...</source>
        <translation>输入文件路径后按回车打开，或用 ... 选择</translation>
    </message>
    <message>
        <source>Type the path to save to and press Enter, or choose it with ...</source>
        <translation>输入保存路径后按回车，或用 ... 选择</translation>
    </message>
    <message>
        <source>Type a time [[H:]M:]S[.fff] (a number alone is seconds) or #N for frame N and press Enter: the marker goes to the first frame that starts at or after it</source>
        <translation>输入时间 [[时:]分:]秒[.毫秒]（单独的数字为秒）或 #N 表示第 N 帧，然后按回车：标记移到在该时间或之后开始的第一帧</translation>
    </message>
    <message>
        <source>Stop playing (Space or Escape, wherever the focus is)</source>
        <translation>停止播放（空格键或 Esc 键，无论焦点在哪里）</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a time [[H:]M:]S[.fff] nor a frame #N.</source>
        <translation>“%1”不是时间 [[时:]分:]秒[.毫秒]，也不是帧号 #N。</translation>
    </message>
    <message>
        <source>The source was read again; the range %1 is kept.</source>
        <translation>已重新读取源文件；范围 %1 保持不变。</translation>
    </message>
    <message>
        <source>The source was read again; the range is kept by its times, now %1 (frames %2 to %3).</source>
        <translation>已重新读取源文件；范围按时间保留，现为 %1（第 %2 帧至第 %3 帧）。</translation>
    </message>
    <message>
        <source>frame %1 at byte %2: %3</source>
        <translation>第 %1 帧，位于字节 %2：%3</translation>
    </message>
    <message>
        <source>Delay (ms):</source>
        <translation>延迟（毫秒）：</translation>
    </message>
    <message>
        <source>Save the cut delayed: after the nearest whole number of silent frames, or for a negative delay without its first frames</source>
        <translation>保存延迟后的剪辑：前面加上最接近的整数个静音帧，负延迟则去掉开头的帧</translation>
    </message>
    <message>
        <source>no frame left</source>
        <translation>不剩任何帧</translation>
    </message>
    <message>
        <source>%1 ms off</source>
        <translation>相差 %1 毫秒</translation>
    </message>
    <message>
        <source>Films and containers (*.mkv *.mka *.m2ts *.mts *.ts *.vob *.mpg *.mpeg *.mp4 *.m4v *.mov *.avi)</source>
        <translation>影片和容器文件 (*.mkv *.mka *.m2ts *.mts *.ts *.vob *.mpg *.mpeg *.mp4 *.m4v *.mov *.avi)</translation>
    </message>
    <message>
        <source>Matroska audio (*.mka)</source>
        <translation>Matroska 音频 (*.mka)</translation>
    </message>
    <message>
        <source>track %1 of %2</source>
        <translation>%2 的音轨 %1</translation>
    </message>
    <message>
        <source>%1 channels</source>
        <translation>%1 声道</translation>
    </message>
    <message>
        <source>Not saved.</source>
        <translation>未保存。</translation>
    </message>
    <message>
        <source>Repair...</source>
        <translation>修复...</translation>
    </message>
    <message>
        <source>Write a copy with each damaged stretch and each frame the decoder rejects replaced by silence as long as it played</source>
        <translation>写出一个副本：每段损坏的数据和解码器拒绝的每一帧都换成与其播放时长相等的静音</translation>
    </message>
    <message>
        <source>Repairing...</source>
        <translation>正在修复...</translation>
    </message>
    <message>
        <source>and %1 more lines</source>
        <translation>另有 %1 行</translation>
    </message>
    <message>
        <source>Repaired into %1:</source>
        <translation>已修复到 %1：</translation>
    </message>
    <message>
        <source>%1 DF</source>
        <comment>drop-frame time codes</comment>
        <translation>%1 丢帧</translation>
    </message>
    <message>
        <source>The time boxes as times [[H:]M:]S[.fff], or as video time codes HH:MM:SS:FF at a frame rate (DF: drop-frame, HH:MM:SS;FF): each cut point is then the frame boundary nearest the video frame</source>
        <translation>时间框使用时间 [[H:]M:]S[.fff]，或按所选帧率使用视频时间码 HH:MM:SS:FF（丢帧：HH:MM:SS;FF）：每个切点即为最接近该视频帧的帧边界</translation>
    </message>
    <message>
        <source>How far the cut point, a DTS frame boundary, lies from the video frame in the time box</source>
        <translation>切点（DTS 帧边界）与时间框中视频帧之间的距离</translation>
    </message>
    <message>
        <source>The source holds damaged bytes. The next save leaves them out; a repair puts silence as long as they played in their place, so that every later frame keeps its time.</source>
        <translation>源文件含有损坏的字节。下次保存会略去它们；修复则在原处放入与其播放时长相等的静音，使其后每一帧的时间保持不变。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a time code HH:MM:SS:FF at %2 fps, a time [[H:]M:]S[.fff] nor a frame #N.</source>
        <translation>“%1”既不是 %2 fps 的时间码 HH:MM:SS:FF，也不是时间 [[H:]M:]S[.fff] 或帧 #N。</translation>
    </message>
    <message>
        <source>The start is at frame %1, %2.</source>
        <translation>起点在第 %1 帧，%2。</translation>
    </message>
    <message>
        <source>The end is at frame %1, %2.</source>
        <translation>终点在第 %1 帧，%2。</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 毫秒</translation>
    </message>
    <message>
        <source>No quiet boundary could be found: %1</source>
        <translation>找不到安静的边界：%1</translation>
    </message>
    <message>
        <source>−∞ dBFS: digital silence</source>
        <translation>−∞ dBFS：数字静音</translation>
    </message>
    <message>
        <source>%1 dBFS</source>
        <translation>%1 dBFS</translation>
    </message>
    <message>
        <source>Whole</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>Show the whole stream on the waveform and the selector again (Ctrl+0); the wheel over them zooms around the pointer</source>
        <translation>在波形和选择器上重新显示整个流 (Ctrl+0)；在它们上方滚动鼠标滚轮会以指针为中心缩放</translation>
    </message>
    <message>
        <source>Snap (F8)</source>
        <translation>吸附 (F8)</translation>
    </message>
    <message>
        <source>Snap (F9)</source>
        <translation>吸附 (F9)</translation>
    </message>
    <message>
        <source>Move the start to the quietest frame boundary within %1 s, judged from the decoded sound, and say below how quiet it is (F8)</source>
        <translation>把起始位置移到 %1 秒内最安静的帧边界（依据解码后的声音判断），并在下方显示其音量 (F8)</translation>
    </message>
    <message>
        <source>Move the end to the quietest frame boundary within %1 s, judged from the decoded sound, and say below how quiet it is (F9)</source>
        <translation>把结束位置移到 %1 秒内最安静的帧边界（依据解码后的声音判断），并在下方显示其音量 (F9)</translation>
    </message>
    <message>
        <source>How loud the sound is at the boundary the marker was snapped to: the RMS of a quarter frame on each side, every channel, in dB below full scale</source>
        <translation>标记吸附到的边界处的音量：边界两侧各四分之一帧、所有声道的均方根值，以低于满刻度的分贝数 (dBFS) 表示</translation>
    </message>
    <message>
        <source>Drag a marker or the range, or press the track beside it. Keys: Left and Right a frame, with Shift a second, with Ctrl ten seconds; Page Up and Page Down a tenth; Home and End; Tab to the other marker. The wheel zooms around the pointer; Ctrl+0 shows the whole stream</source>
        <translation>拖动标记或范围，或在其旁边的轨道上单击。按键：左右方向键移动一帧，加 Shift 移动一秒，加 Ctrl 移动十秒；Page Up 和 Page Down 移动十分之一；Home 和 End 移到两端；Tab 切换到另一个标记。鼠标滚轮以指针为中心缩放；Ctrl+0 显示整个流</translation>
    </message>
    <message>
        <source>The wheel zooms the selector&apos;s view around the pointer; Ctrl+0 shows the whole stream</source>
        <translation>鼠标滚轮以指针为中心缩放选择器的视图；Ctrl+0 显示整个流</translation>
    </message>
    <message>
        <source>Seamless</source>
        <translation>无缝</translation>
    </message>
    <message>
        <source>Write once the frames that repeat, byte for byte, at the end of one file and the start of the next (as the pieces of a seamless disc do), and fill with silent frames a gap that film tracks&apos; times tell</source>
        <translation>一个文件结尾与下一个文件开头逐字节相同的帧只写一次（如无缝光盘的各个片段），并用静音帧填补电影音轨时间所示的间隙</translation>
    </message>
    <message>
        <source>The seams of the join:</source>
        <translation>合并的接缝：</translation>
    </message>
    <message>
        <source>The source holds damaged bytes, which the save left out: what follows them plays early. A repair of the source puts silence as long as they played in their place; cut the repaired source to keep every frame&apos;s time.</source>
        <translation>源文件含有损坏的字节，保存时已将其略去：其后的内容会提前播放。修复源文件会在其位置放入与其播放时长相同的静音；剪切修复后的源文件即可保持每一帧的时间。</translation>
    </message>
</context>
<context>
    <name>TSaveOptions</name>
    <message>
        <source>Save as...</source>
        <translation>保存为...</translation>
    </message>
    <message>
        <source>as source</source>
        <translation>同源文件</translation>
    </message>
    <message>
        <source>DTS-CD WAV</source>
        <translation>DTS-CD WAV</translation>
    </message>
    <message>
        <source>Core only</source>
        <translation>仅核心</translation>
    </message>
    <message>
        <source>Leave out every frame&apos;s DTS-HD extension: the core alone plays on every DTS player</source>
        <translation>去掉每一帧的 DTS-HD 扩展：只有核心的音频流在所有 DTS 播放器上都能播放</translation>
    </message>
    <message>
        <source>Matroska audio</source>
        <translation>Matroska 音频</translation>
    </message>
    <message>
        <source>How the frames are packed in the target, or a DTS CD&apos;s WAV file: 14-bit little-endian frames in slots of 4 bytes a sample, at 44100 Hz; or an audio-only Matroska file (.mka) of the frames</source>
        <translation>目标文件中帧的封装方式，或 DTS CD 的 WAV 文件：14 位小端序的帧，每个样本 4 字节的槽位，44100 Hz；或只含这些帧的 Matroska 音频文件（.mka）</translation>
    </message>
</context>
<context>
    <name>TSplitDialog</name>
    <message>
        <source>Split</source>
        <translation>分割</translation>
    </message>
    <message>
        <source>At:</source>
        <translation>位置：</translation>
    </message>
    <message>
        <source>Every:</source>
        <translation>每隔：</translation>
    </message>
    <message>
        <source>Chapters:</source>
        <translation>章节：</translation>
    </message>
    <message>
        <source>an OGM chapter file, Matroska XML chapters or a CUE sheet</source>
        <translation>OGM 章节文件、Matroska XML 章节或 CUE 文件</translation>
    </message>
    <message>
        <source>The parts&apos; names: %02d stands for the part&apos;s number, 01, 02, ...</source>
        <translation>各段的文件名：%02d 代表段号 01、02……</translation>
    </message>
    <message>
        <source>Names:</source>
        <translation>文件名：</translation>
    </message>
    <message>
        <source>Part</source>
        <translation>段</translation>
    </message>
    <message>
        <source>Frames</source>
        <translation>帧</translation>
    </message>
    <message>
        <source>Starts at (s)</source>
        <translation>起点 (秒)</translation>
    </message>
    <message>
        <source>Asked (s)</source>
        <translation>要求 (秒)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Chapter file</source>
        <translation>章节文件</translation>
    </message>
    <message>
        <source>Chapter files (*.txt *.xml *.cue);;All files (*)</source>
        <translation>章节文件 (*.txt *.xml *.cue);;所有文件 (*)</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a positive frame count or time.</source>
        <translation>“%1”不是正的帧数或时间。</translation>
    </message>
    <message>
        <source>The names need exactly one number such as %02d (%% for a percent sign).</source>
        <translation>文件名中需要恰好一个 %02d 这样的编号（百分号写作 %%）。</translation>
    </message>
    <message>
        <source>No boundary falls inside the stream.</source>
        <translation>没有分割点落在音频流之内。</translation>
    </message>
    <message>
        <source>times, such as 10:00, 21:30.5 or 45 (seconds); #N for frame N</source>
        <translation>时间，例如 10:00, 21:30.5 或 45（秒）；#N 表示第 N 帧</translation>
    </message>
    <message>
        <source>a time, such as 5:00 or 300 (seconds); #N for N frames</source>
        <translation>时间，例如 5:00 或 300（秒）；#N 表示 N 帧</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a time [[H:]M:]S[.fff] nor a frame #N.</source>
        <translation>“%1”不是时间 [[时:]分:]秒[.毫秒]，也不是帧号 #N。</translation>
    </message>
    <message>
        <source>Moved by (ms)</source>
        <translation>移动 (毫秒)</translation>
    </message>
</context>
<context>
    <name>TTrackChooser</name>
    <message>
        <source>Choose a DTS track</source>
        <translation>选择 DTS 音轨</translation>
    </message>
    <message>
        <source>%1 holds %2 DTS tracks. Which one do you want to open?</source>
        <translation>%1 含有 %2 条 DTS 音轨。要打开哪一条？</translation>
    </message>
    <message>
        <source>Track</source>
        <translation>音轨</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>标题</translation>
    </message>
    <message>
        <source>Channels</source>
        <translation>声道</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>时长</translation>
    </message>
</context>
</TS>
